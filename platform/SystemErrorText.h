#pragma once
// The system's error numbers as the user reads them: a Japanese sentence for each error a user
// meets when reading or writing files, and for any other one a sentence that gives its
// number. strerror's English never reaches a message.
#include <string>

namespace plm {

// Why reading failed ("読む権限がありません。" for EACCES, ...).
std::string ReadErrorReason(int err);
// Why writing failed ("書き込む権限がありません。" for EACCES, ...). ENOENT is said as a
// missing folder: the caller that knows better says so itself.
std::string WriteErrorReason(int err);
// "「path」を読めません。" and the reason.
std::string ReadFailureText(const std::string& path, int err);

}  // namespace plm
