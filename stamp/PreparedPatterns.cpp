/*
 * Keeps prepared pixels between draws, within a byte budget. A list holds the entries, most
 * recently used first, an index maps each key to its place in the list, and bytes_ sums the
 * entries' sizes, so all three must change together. Find looks a key up; Make adds an entry,
 * evicting from the list's old end, and leaves its pixels for the caller to fill.
 */
#include "stamp/PreparedPatterns.h"

#include <functional>

namespace plm::prepared {

std::size_t KeyHash::operator()(const Key& k) const noexcept {
    uint64_t h = k.generation * 0x9E3779B97F4A7C15ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 0x100000001B3ull + (h >> 29); };
    for (const Rect& p : {k.sub, k.add}) {
        // Cast to 32 bits before widening, so a negative left does not sign-extend over top in the
        // high half.
        mix(static_cast<uint32_t>(p.left) | uint64_t{static_cast<uint32_t>(p.top)} << 32);
        mix(static_cast<uint32_t>(p.right) | uint64_t{static_cast<uint32_t>(p.bottom)} << 32);
    }
    mix(static_cast<uint64_t>(k.width));
    mix(static_cast<uint64_t>(k.height));
    mix(static_cast<uint32_t>(k.subScale) | uint64_t{static_cast<uint32_t>(k.addScale)} << 32);
    mix(reinterpret_cast<uintptr_t>(k.kernels));
    return static_cast<std::size_t>(h ^ (h >> 32));
}

const Entry* Cache::Find(const Key& key) {
    ++lookups_;
    const auto at = index_.find(key);
    if (at == index_.end()) {
        ++misses_;
        return nullptr;
    }
    ++hits_;
    at->second->lastUse = lookups_;
    // Splicing relinks the node without moving it, so the iterator in index_ stays valid.
    lru_.splice(lru_.begin(), lru_, at->second);
    return &*at->second;
}

Entry* Cache::Make(const Key& key, std::ptrdiff_t stride, int64_t keptRows, int64_t rowCount,
                   int words) {
    // One entry may take an eighth of the budget: with 8000 bytes, 10 kept rows of stride 20 fit
    // at one word a pixel (800 plus 4 a row) but not at two (1600).
    const int64_t limit = static_cast<int64_t>(budget_ / 8);
    // Each factor is checked before the product, which cannot overflow then.
    if (stride <= 0 || keptRows <= 0 || rowCount <= 0 || stride > limit || keptRows > limit ||
        rowCount > limit) {
        ++refused_;
        return nullptr;
    }
    const int64_t bytes = keptRows * stride * words * 4 + rowCount * 4;
    if (bytes > limit) {
        ++refused_;
        return nullptr;
    }
    while (bytes_ + static_cast<std::size_t>(bytes) > budget_) {
        // If even the least recently used entry is this recent, none is given up. The list cannot
        // be empty here, as bytes alone fits the budget.
        if (lookups_ - lru_.back().lastUse < kRecent) {
            ++refused_;
            return nullptr;
        }
        Evict();
    }
    Entry e;
    e.key = key;
    e.stride = stride;
    e.packed = words == 1;
    e.bytes = static_cast<std::size_t>(bytes);
    e.lastUse = lookups_;
    // Not cleared: every pixel a draw reads is prepared first.
    e.pixels.reset(new uint32_t[static_cast<std::size_t>(keptRows * stride * words)]);
    e.rows.reset(new int32_t[static_cast<std::size_t>(rowCount)]);
    lru_.push_front(std::move(e));
    index_.emplace(key, lru_.begin());
    bytes_ += static_cast<std::size_t>(bytes);
    return &lru_.front();
}

// Two keys are remembered, so misses taking turns, A, B, A, give true at the second A.
bool Cache::MissedJustBefore(const Key& key) {
    const bool again = missed_[0] == key || missed_[1] == key;
    missed_[1] = missed_[0];
    missed_[0] = key;
    return again;
}

void Cache::Drop(const Key& key) {
    const auto at = index_.find(key);
    if (at == index_.end()) return;
    bytes_ -= at->second->bytes;
    lru_.erase(at->second);
    index_.erase(at);
}

void Cache::Evict() {
    bytes_ -= lru_.back().bytes;
    // The key lives in the node, so the index entry goes first.
    index_.erase(lru_.back().key);
    lru_.pop_back();
}

void Cache::SetBudget(std::size_t bytes) {
    budget_ = bytes;
    while (bytes_ > budget_) Evict();
}

void Cache::Clear() {
    index_.clear();
    lru_.clear();
    bytes_ = 0;
    missed_[0] = missed_[1] = Key{};
}

PreparedPatternUse Cache::Use() const {
    return {.bytes = bytes_,
            .budget = budget_,
            .entries = lru_.size(),
            .hits = hits_,
            .misses = misses_,
            .refused = refused_};
}

Cache& ThisThread() {
    // One cache a thread, so it needs no lock; setting the budget or clearing reaches only the
    // calling thread's.
    thread_local Cache cache;
    return cache;
}

}  // namespace plm::prepared

namespace plm {

PreparedPatternUse PreparedPatternsUse() { return prepared::ThisThread().Use(); }

void SetPreparedPatternBudget(std::size_t bytes) { prepared::ThisThread().SetBudget(bytes); }

void ClearPreparedPatterns() { prepared::ThisThread().Clear(); }

}  // namespace plm
