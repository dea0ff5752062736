/*
 * Turns errno values into translated sentences in two steps. The read and write functions first
 * pick out the codes whose meaning depends on the direction, such as ENOENT, and pass the others
 * to a shared helper. That helper tries a direction-independent table and then falls back to a
 * numbered sentence. The error number is always a parameter, so a caller must save errno before
 * another call overwrites it.
 */
#include "platform/SystemErrorText.h"

#include <cerrno>

#include "platform/Translate.h"

namespace plm {

namespace {

// The reasons that read the same whichever way the file was used; "" for the others.
std::string CommonReason(int err) {
    switch (err) {
        case ENAMETOOLONG:
            return TranslateText("SystemErrorText", "ファイル名が長すぎます。");
        case ENOTDIR:
            return TranslateText("SystemErrorText", "パスの途中にフォルダーでないものがあります。");
        case ELOOP:
            return TranslateText("SystemErrorText", "シンボリックリンクが循環しています。");
        case ENODEV:
        case ENXIO:
        case ENOMEDIUM:
            return TranslateText("SystemErrorText", "ディスクが見つかりません（取り外された可能性があります）。");
        case ETXTBSY:
        case EBUSY:
            return TranslateText("SystemErrorText", "ファイルが使用中です。");
        case EFBIG:
        case EOVERFLOW:
            return TranslateText("SystemErrorText", "ファイルが大きすぎます。");
        case ENOMEM:
            return TranslateText("SystemErrorText", "メモリが足りません。");
        case EMFILE:
        case ENFILE:
            return TranslateText("SystemErrorText", "開いているファイルが多すぎます。");
        case ESTALE:
            return TranslateText("SystemErrorText", "ネットワーク上のファイルが見つからなくなりました。");
        case ETIMEDOUT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENETDOWN:
        case ENETUNREACH:
            return TranslateText("SystemErrorText", "ネットワーク上のファイルに届きません。");
        default:
            return {};
    }
}

// The common reason, or the sentence of a failure that names its number.
std::string CommonOr(int err, const std::string& failed) {
    // Empty is the signal for no match, so a translation that came back empty would also lead to
    // the numbered sentence.
    const std::string common = CommonReason(err);
    // The failed text comes in already translated and without a full stop, because this pattern
    // appends the number and the closing mark. Reading with EINVAL (22 on Linux) gives
    // "読み込みに失敗しました（エラー番号 22）。".
    return common.empty() ? FillText(TranslateText("SystemErrorText", "%1（エラー番号 %2）。"),
                                     {failed, std::to_string(err)})
                          : common;
}

}  // namespace

std::string ReadErrorReason(int err) {
    // These cases win over the common table, which is consulted only after the switch falls
    // through.
    switch (err) {
        case EACCES:
        case EPERM:
            return TranslateText("SystemErrorText", "読む権限がありません。");
        case ENOENT:
            return TranslateText("SystemErrorText", "ファイルがありません。");
        case EISDIR:
            return TranslateText("SystemErrorText", "ファイルではなくフォルダーです。");
        case EIO:
            return TranslateText("SystemErrorText", "ディスクからの読み込みに失敗しました（ディスクが取り外された可能性があります）。");
        default:
            break;
    }
    return CommonOr(err, TranslateText("SystemErrorText", "読み込みに失敗しました"));
}

std::string WriteErrorReason(int err) {
    // ENOSPC, EDQUOT and EROFS have a text only here; given to ReadErrorReason they end in the
    // numbered sentence.
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return TranslateText("SystemErrorText", "ディスクの空き容量が足りません。");
        case EACCES:
        case EPERM:
            return TranslateText("SystemErrorText", "書き込む権限がありません。");
        case EROFS:
            return TranslateText("SystemErrorText", "読み取り専用のファイルシステムです。");
        case EISDIR:
            return TranslateText("SystemErrorText", "同じ名前のフォルダーがあります。");
        case ENOENT:
            return TranslateText("SystemErrorText", "保存先のフォルダーがありません。");
        case EIO:
            return TranslateText("SystemErrorText", "ディスクへの書き込みに失敗しました（ディスクが取り外された可能性があります）。");
        default:
            break;
    }
    return CommonOr(err, TranslateText("SystemErrorText", "書き込みに失敗しました"));
}

std::string ReadFailureText(const std::string& path, int err) {
    // FillText does not rescan what it inserts, so a path containing "%2" appears unchanged.
    return FillText(TranslateText("SystemErrorText", "「%1」を読めません。%2"),
                    {path, ReadErrorReason(err)});
}

}  // namespace plm
