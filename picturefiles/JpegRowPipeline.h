#pragma once
// The rows a reduced JPEG takes, read from libjpeg and converted: one after the other on this
// thread, or, for a large picture, converted on a second thread while libjpeg decodes.
#include <cstddef>
#include <cstdio>
#include <functional>

#include <jpeglib.h>

namespace jpeg {

// What the reader and the converter do with needed row k (0 ≤ k < RowCount()).
class RowWork {
public:
    virtual ~RowWork() = default;
    virtual std::size_t RowCount() const = 0;
    // iMCU rows read so far.
    virtual JDIMENSION RowsRead() const = 0;
    // The iMCU row that must have been read before row k can be converted.
    virtual JDIMENSION LastRowFor(std::size_t k) const = 0;
    // The first iMCU row row k is converted from.
    virtual JDIMENSION FirstRowFor(std::size_t k) const = 0;
    // Reads what row k takes, calling mayRead(j) (when given) before iMCU row j is read over
    // an older one; false when the data has run out before it.
    virtual bool Read(std::size_t k, const std::function<void(JDIMENSION)>& mayRead) = 0;
    // Converts row k into the output, from what has been read.
    virtual void Convert(std::size_t k) = 0;
    // Rows k and on are grey.
    virtual void FillFrom(std::size_t k) = 0;
};

// Reads and converts each row in turn; rows past the end of the data are grey.
void ConvertOneByOne(RowWork& rows);

// The same result, with the reading on this thread and the converting on another, through a
// ring of `slots` iMCU rows (at least 4) out of `total`. Without a thread to be had, the same
// work on this one. A failure to read leaves as an exception once the converter has stopped.
void ConvertWhileReading(RowWork& rows, JDIMENSION slots, JDIMENSION total);

}  // namespace jpeg
