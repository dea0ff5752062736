// The bitmap reader on arbitrary bytes: open, read every row (bottom up, the slow order) whole
// and every third column of it, and decode the whole picture. Anything but a clean DecodeError is a finding.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "picturefiles/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    try {
        plm::BmpReader reader = plm::BmpReader::FromMemory(bytes);
        std::vector<uint32_t> row(static_cast<std::size_t>(reader.Width()));
        std::vector<int> cols;
        for (int x = 0; x < reader.Width(); x += 3) cols.push_back(x);
        for (int y = reader.Height() - 1; y >= 0; --y) {
            reader.ReadRow(y, row.data());
            reader.ReadRowColumns(y, cols.data(), static_cast<int>(cols.size()), row.data());
        }
    } catch (const plm::DecodeError&) {
    }
    try {
        // The whole picture only where it is small: a short RLE stream may claim far more
        // pixels than a caller reading it whole would hold (that is the callers' limit).
        plm::BmpReader reader = plm::BmpReader::FromMemory(bytes);
        if (uint64_t{4} * reader.Width() * reader.Height() <= (uint64_t{64} << 20))
            plm::ReadBitmapMemory(bytes);
    } catch (const plm::DecodeError&) {
    }
    return 0;
}
