#pragma once

#include <csetjmp>
#include <cstdio>

#include <png.h>

// libpng reports a fatal error through the error function, which must not return. It longjmps
// back to Guarded; only libpng's C frames and a lambda that creates no C++ objects may lie in
// between, so no destructor is skipped. The caller then destroys the libpng objects and throws.
namespace plm::png_guard {

struct Failure {
    std::jmp_buf jump;
    char message[200] = "";
};

// For png_create_*_struct with the Failure as the error pointer.
[[noreturn]] inline void ErrorExit(png_structp png, png_const_charp message) {
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "PNG: %s", message);
    std::longjmp(failure->jump, 1);
}

// Warnings are faults libpng has worked around (a bad ancillary chunk); the picture comes out.
inline void Quiet(png_structp, png_const_charp) {}

// False when libpng failed inside call; failure.message then says why.
template <typename Call>
bool Guarded(Failure& failure, const Call& call) {
    if (setjmp(failure.jump) != 0) return false;
    call();
    return true;
}

}  // namespace plm::png_guard
