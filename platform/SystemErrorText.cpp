#include "platform/SystemErrorText.h"

#include <cerrno>

namespace plm {

namespace {

// The reasons that read the same whichever way the file was used; "" for the others.
std::string CommonReason(int err) {
    switch (err) {
        case ENAMETOOLONG:
            return "ファイル名が長すぎます。";
        case ENOTDIR:
            return "パスの途中にフォルダーでないものがあります。";
        case ELOOP:
            return "シンボリックリンクが循環しています。";
        case ENODEV:
        case ENXIO:
        case ENOMEDIUM:
            return "ディスクが見つかりません（取り外された可能性があります）。";
        case ETXTBSY:
        case EBUSY:
            return "ファイルが使用中です。";
        case EFBIG:
        case EOVERFLOW:
            return "ファイルが大きすぎます。";
        case ENOMEM:
            return "メモリが足りません。";
        case EMFILE:
        case ENFILE:
            return "開いているファイルが多すぎます。";
        case ESTALE:
            return "ネットワーク上のファイルが見つからなくなりました。";
        case ETIMEDOUT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENETDOWN:
        case ENETUNREACH:
            return "ネットワーク上のファイルに届きません。";
        default:
            return {};
    }
}

// The common reason, or the sentence of a failure that names its number.
std::string CommonOr(int err, const char* failed) {
    const std::string common = CommonReason(err);
    return common.empty() ? std::string(failed) + "（エラー番号 " + std::to_string(err) + "）。"
                          : common;
}

}  // namespace

std::string ReadErrorReason(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return "読む権限がありません。";
        case ENOENT:
            return "ファイルがありません。";
        case EISDIR:
            return "ファイルではなくフォルダーです。";
        case EIO:
            return "ディスクからの読み込みに失敗しました（ディスクが取り外された可能性があります）。";
        default:
            break;
    }
    return CommonOr(err, "読み込みに失敗しました");
}

std::string WriteErrorReason(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return "ディスクの空き容量が足りません。";
        case EACCES:
        case EPERM:
            return "書き込む権限がありません。";
        case EROFS:
            return "読み取り専用のファイルシステムです。";
        case EISDIR:
            return "同じ名前のフォルダーがあります。";
        case ENOENT:
            return "保存先のフォルダーがありません。";
        case EIO:
            return "ディスクへの書き込みに失敗しました（ディスクが取り外された可能性があります）。";
        default:
            break;
    }
    return CommonOr(err, "書き込みに失敗しました");
}

std::string ReadFailureText(const std::string& path, int err) {
    return "「" + path + "」を読めません。" + ReadErrorReason(err);
}

}  // namespace plm
