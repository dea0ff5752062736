#pragma once
// What the JPEG decoder and encoder share in their dealings with libjpeg: its error manager
// and the pixel layout of our surfaces.
//
// libjpeg reports a fatal error by calling error_exit, which must not return. It longjmps back
// to Guarded below; only libjpeg's C frames and a lambda without destructors lie in between,
// so no C++ object is skipped. The caller then destroys the libjpeg object and throws.

#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace jpeg {

// Four bytes per pixel that read as one 0x..RRGGBB word on this machine.
constexpr J_COLOR_SPACE XrgbSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// What the error handler finds first through client_data.
struct Failure {
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
};

// A fatal error of our own (a limit the file passes), reported as libjpeg reports its own.
[[noreturn]] void Refuse(j_common_ptr cinfo, const char* what);
// libjpeg's error manager with failures sent to Guarded and warnings kept quiet.
jpeg_error_mgr* Reporting(jpeg_error_mgr& err);

// Runs one libjpeg call; false when it failed (the message is in failure).
template <typename Call>
bool Guarded(Failure& failure, const Call& call) {
    if (setjmp(failure.jump) != 0) return false;
    call();
    return true;
}

}  // namespace jpeg
