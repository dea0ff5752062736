#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plm {

// Writes bytes to a temporary file in the target's folder, flushes it and renames it over the
// target, so a failure leaves an existing file as it was and no partial file behind.
// Throws FileError with a text naming the file.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The whole file; throws FileError.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace plm
