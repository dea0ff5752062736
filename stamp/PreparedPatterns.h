#pragma once
// Prepared patterns kept between draws: a stroke stamps one tool at one size and opacity again
// and again (the timer runs through the frames of an animated tool, the preview redraws one
// frame at each pointer move), so the rows each pass takes from its pattern (scaled by its
// alpha, keyed pixels 0, at the destination's columns) are made once and drawn many times.
// One cache a thread, least recently drawn going first once its bytes pass the budget.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "platform/Rect.h"
#include "stamp/PatternDraw.h"

namespace plm::prepared {

// Everything the prepared rows depend on. The source is known by its generation, which no
// other content of any surface ever has, so a changed, replaced or freed sheet cannot match.
struct Key {
    uint64_t generation = 0;
    Rect sub, add;  // the passes' patterns; an absent pass has the other's
    int64_t width = 0, height = 0;  // of the unclipped destination rectangle
    int subScale = 0, addScale = 0;  // 0: the pass is absent
    const void* kernels = nullptr;   // the kernels that prepared them, so each level is tried
    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
};

// Per kept row: the subtractive amounts, then the additive ones stride later, or, packed,
// one word a pixel (PackPrepared); per destination row of the unclipped rectangle, which kept
// row it takes. Kept rows are at the destination's columns, or, spread, at the pattern's
// columns in use (an enlarged stamp's), spread to the destination's as they are blended.
struct Entry {
    Key key;
    std::unique_ptr<uint32_t[]> pixels;
    std::unique_ptr<int32_t[]> rows;
    std::ptrdiff_t stride = 0;
    bool packed = false;
    bool spread = false;
    std::size_t bytes = 0;
    uint64_t lastUse = 0;
};

class Cache {
public:
    // Lookups within which an entry counts as drawn by the stroke now: two tools of eight
    // frames, each frame up to two passes drawn apart.
    static constexpr uint64_t kRecent = 32;

    // The entry under key, or null. Each draw looks up once.
    const Entry* Find(const Key& key);
    // A new entry under key with room for keptRows rows of stride × words pixels (words 1:
    // packed, or 2) and rowCount row numbers, the least recently drawn entries evicted to make
    // room. Null when it is not kept: larger than an eighth of the budget, or only by evicting
    // an entry drawn within the last kRecent lookups (a stroke cycling through more than fits
    // would evict each entry just before it is drawn again, and pay the making of every one on
    // every draw).
    Entry* Make(const Key& key, std::ptrdiff_t stride, int64_t keptRows, int64_t rowCount,
                int words);
    // Forgets the entry under key.
    void Drop(const Key& key);

    // Whether the last lookup but one, or the one before, missed key: a draw repeated with at
    // most one other between (the preview of one tool or of a pair, redrawn at each pointer
    // move), not a stroke running through its frames. Each call counts as that lookup's.
    bool MissedJustBefore(const Key& key);

    void SetBudget(std::size_t bytes);
    std::size_t Budget() const { return budget_; }
    void Clear();
    PreparedPatternUse Use() const;

private:
    void Evict();
    std::list<Entry> lru_;  // most recently drawn first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
    std::size_t bytes_ = 0;
    std::size_t budget_ = kPreparedPatternBudget;
    uint64_t lookups_ = 0;
    uint64_t hits_ = 0, misses_ = 0, refused_ = 0;
    Key missed_[2];
};

// This thread's.
Cache& ThisThread();

}  // namespace plm::prepared
