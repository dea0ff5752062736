#include "picturefiles/JpegLibjpeg.h"

namespace jpeg {
namespace {

[[noreturn]] void JumpOut(j_common_ptr cinfo) {
    std::longjmp(static_cast<Failure*>(cinfo->client_data)->jump, 1);
}

void ErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->format_message)(cinfo, static_cast<Failure*>(cinfo->client_data)->message);
    JumpOut(cinfo);
}

// Warnings are data faults libjpeg has worked around; the picture still comes out.
void Quiet(j_common_ptr) {}

}  // namespace

[[noreturn]] void Refuse(j_common_ptr cinfo, const char* what) {
    std::snprintf(static_cast<Failure*>(cinfo->client_data)->message, JMSG_LENGTH_MAX, "%s", what);
    JumpOut(cinfo);
}

jpeg_error_mgr* Reporting(jpeg_error_mgr& err) {
    jpeg_std_error(&err);
    err.error_exit = ErrorExit;
    err.output_message = Quiet;
    return &err;
}

}  // namespace jpeg
