#include "picturefiles/JpegRowPipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace jpeg {

void ConvertOneByOne(RowWork& rows) {
    for (std::size_t k = 0; k < rows.RowCount(); ++k) {
        if (!rows.Read(k, {})) {
            rows.FillFrom(k);
            break;
        }
        rows.Convert(k);
    }
}

namespace {

// The ring between the reader (libjpeg decoding into it) and the converter. Each side wakes the
// other only when that one waits and may go on, and the converter waits for several rows at
// once: waking a thread costs more than converting a row.
class Pipeline {
public:
    Pipeline(RowWork& rows, JDIMENSION slots, JDIMENSION total)
        : rows_(rows), slots_(slots), batch_(slots - 3), total_(total) {}

    // The converter's thread.
    void ConvertAll() {
        for (std::size_t k = 0; k < rows_.RowCount(); ++k) {
            if (!WaitForRow(k)) return;
            rows_.Convert(k);
            if (k + 1 < rows_.RowCount()) Release(rows_.FirstRowFor(k + 1));
        }
    }

    // The reader's side: every row read, or up to where the data ran out.
    void ReadAll() {
        std::size_t k = 0;
        const std::function<void(JDIMENSION)> mayRead = [this](JDIMENSION j) { MayRead(j); };
        while (k < rows_.RowCount() && rows_.Read(k, mayRead)) ++k;
        std::lock_guard lock(m_);
        read_ = rows_.RowsRead();
        end_ = k;
        converterGo_.notify_one();
    }

    // The reader leaves: if it did not get to the end, on an exception, the converter stops.
    void Leave() {
        std::lock_guard lock(m_);
        if (end_ == SIZE_MAX) stop_ = true;
        converterGo_.notify_one();
    }

private:
    // Waits until row k can be converted; false when there is nothing more to convert (the
    // rest, from k on, is then filled grey if the data ran out).
    bool WaitForRow(std::size_t k) {
        const JDIMENSION last = rows_.LastRowFor(k);
        std::unique_lock lock(m_);
        auto ready = [&] { return stop_ || k >= end_ || read_ > last; };
        if (!ready()) {
            converterWants_ = std::min(last + 1 + batch_, total_);
            converterGo_.wait(lock, ready);
            converterWants_ = 0;
        }
        if (stop_) return false;
        if (k >= end_) {
            lock.unlock();
            rows_.FillFrom(k);
            return false;
        }
        return true;
    }

    // The converter no longer needs the iMCU rows before `next`.
    void Release(JDIMENSION next) {
        std::lock_guard lock(m_);
        oldestNeeded_ = next;
        if (readerWaits_ && read_ < next + slots_) readerGo_.notify_one();
    }

    // Tells that the rows before j are read, then waits for j's slot to be free.
    void MayRead(JDIMENSION j) {
        std::unique_lock lock(m_);
        read_ = j;
        if (converterWants_ != 0 && j >= converterWants_) converterGo_.notify_one();
        auto free = [&] { return j < oldestNeeded_ + slots_; };
        if (!free()) {
            readerWaits_ = true;
            readerGo_.wait(lock, free);
            readerWaits_ = false;
        }
    }

    RowWork& rows_;
    const JDIMENSION slots_;
    const JDIMENSION batch_;  // a waiting converter lets this many more come
    const JDIMENSION total_;
    std::mutex m_;
    std::condition_variable readerGo_, converterGo_;
    JDIMENSION read_ = 0;            // iMCU rows in the ring
    JDIMENSION oldestNeeded_ = 0;    // the converter's first iMCU row still to be used
    JDIMENSION converterWants_ = 0;  // rows read that wake the converter; 0: awake
    bool readerWaits_ = false;
    std::size_t end_ = SIZE_MAX;  // needed rows from here on are grey, once known
    bool stop_ = false;           // the reader failed
};

}  // namespace

void ConvertWhileReading(RowWork& rows, JDIMENSION slots, JDIMENSION total) {
    Pipeline pipeline(rows, slots, total);
    std::thread converter;
    try {
        converter = std::thread([&pipeline] { pipeline.ConvertAll(); });
    } catch (const std::system_error&) {
        ConvertOneByOne(rows);  // no thread to be had: the same work on this one
        return;
    }
    struct Join {
        Pipeline& pipeline;
        std::thread& thread;
        ~Join() {
            pipeline.Leave();
            thread.join();
        }
    } join{pipeline, converter};
    pipeline.ReadAll();
}

}  // namespace jpeg
