#pragma once
// Platform objects report failure by throwing; the message is the text the general error
// report shows.
#include <stdexcept>
#include <string>

namespace plm {

class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be read or written.
class FileError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// A picture file's contents could not be decoded.
class DecodeError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// A picture that would decode, but whose working copies would not fit in the memory the
// program may use. Refused before anything large is allocated.
class PictureTooLargeError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

}  // namespace plm
