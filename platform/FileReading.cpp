#include "platform/FileReading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Errors.h"
#include "platform/SystemErrorText.h"
#include "platform/Translate.h"

namespace plm {

namespace {

[[noreturn]] void FailRead(const std::string& path, int err) {
    throw FileError(ReadFailureText(path, err));
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) FailRead(path, errno);
    std::vector<uint8_t> data;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        data.reserve(static_cast<std::size_t>(st.st_size));
    }
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            FailRead(path, err);
        }
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    ::close(fd);
    return data;
}

std::vector<uint8_t> ReadSmallRegularFile(const std::string& path, std::size_t maxBytes) {
    const auto judge = [&](const struct stat& st) {
        if (S_ISDIR(st.st_mode)) throw FileError(FillText(TranslateText("FileReading", "「%1」はフォルダーです"), {path}));
        if (!S_ISREG(st.st_mode)) throw FileError(
                FillText(TranslateText("FileReading", "「%1」は普通のファイルではありません"), {path}));
        if (static_cast<uint64_t>(st.st_size) > maxBytes) {
            throw FileError(FillText(
                TranslateText("FileReading", "「%1」は大きすぎます (%2 バイト、上限は %3 バイト)"),
                {path, std::to_string(st.st_size), std::to_string(maxBytes)}));
        }
    };
    // Judged before opening, so that no device is opened at all; again on what was opened, in
    // case the name was replaced in between. O_NONBLOCK keeps a FIFO swapped in from waiting
    // for a writer.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) FailRead(path, errno);
    judge(st);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) FailRead(path, errno);
    std::vector<uint8_t> data;
    try {
        if (::fstat(fd, &st) != 0) FailRead(path, errno);
        judge(st);
        // One byte more than allowed tells a file that grew from one that did not.
        data.resize(static_cast<std::size_t>(st.st_size) < maxBytes
                        ? static_cast<std::size_t>(st.st_size) + 1
                        : maxBytes + 1);
        std::size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                FailRead(path, errno);
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
            // Grown past its size: keep reading only up to the bound.
            if (got == data.size() && got <= maxBytes) data.resize(std::min(got * 2, maxBytes + 1));
        }
        if (got > maxBytes) {
            throw FileError(
                FillText(TranslateText("FileReading", "「%1」は大きすぎます (上限は %2 バイト)"),
                         {path, std::to_string(maxBytes)}));
        }
        data.resize(got);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return data;
}

}  // namespace plm
