#pragma once
// Whole-file reads: pictures, plm.cfg and plug-in descriptions are read through them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plm {

// The whole file; throws FileError.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// A small file the program reads whole (plm.cfg, a plug-in description): only a regular file
// (a link to one included) of at most maxBytes. A FIFO, a device, a folder or a larger file
// throws FileError without being read (a FIFO is not even waited on), as does a file that
// grows past maxBytes while it is read.
std::vector<uint8_t> ReadSmallRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace plm
