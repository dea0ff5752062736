// The system's error numbers in the messages: Japanese for the errors users meet, and for any
// other a Japanese sentence with the number; never the system's English.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Errors.h"
#include "platform/FileReading.h"
#include "platform/SystemErrorText.h"

namespace {

struct ReasonCase {
    int err;
    const char* read;
    const char* write;
};

TEST(SystemErrorText, ErrorsUsersMeet) {
    const ReasonCase cases[] = {
        {EACCES, "読む権限がありません。", "書き込む権限がありません。"},
        {EPERM, "読む権限がありません。", "書き込む権限がありません。"},
        {ENOSPC, "読み込みに失敗しました（エラー番号 28）。", "ディスクの空き容量が足りません。"},
        {EDQUOT, "読み込みに失敗しました（エラー番号 122）。", "ディスクの空き容量が足りません。"},
        {EROFS, "読み込みに失敗しました（エラー番号 30）。", "読み取り専用のファイルシステムです。"},
        {ENOENT, "ファイルがありません。", "保存先のフォルダーがありません。"},
        {ENOTDIR, "パスの途中にフォルダーでないものがあります。",
         "パスの途中にフォルダーでないものがあります。"},
        {EISDIR, "ファイルではなくフォルダーです。", "同じ名前のフォルダーがあります。"},
        {EIO, "ディスクからの読み込みに失敗しました（ディスクが取り外された可能性があります）。",
         "ディスクへの書き込みに失敗しました（ディスクが取り外された可能性があります）。"},
        {ENAMETOOLONG, "ファイル名が長すぎます。", "ファイル名が長すぎます。"},
        {ELOOP, "シンボリックリンクが循環しています。", "シンボリックリンクが循環しています。"},
        {EMFILE, "開いているファイルが多すぎます。", "開いているファイルが多すぎます。"},
        {EXDEV, "読み込みに失敗しました（エラー番号 18）。", "書き込みに失敗しました（エラー番号 18）。"},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(plm::ReadErrorReason(c.err), c.read);
        EXPECT_EQ(plm::WriteErrorReason(c.err), c.write);
    }
}

// Every error number the system has: no Latin letter at all in the reason, so no word of
// strerror's (nor an English fallback) can be in it.
TEST(SystemErrorText, NoEnglishForAnyErrorNumber) {
    for (int err = 1; err < 200; ++err) {
        for (const std::string& reason : {plm::ReadErrorReason(err), plm::WriteErrorReason(err)}) {
            for (const char c : reason) {
                ASSERT_FALSE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                    << err << " (" << std::strerror(err) << "): " << reason;
            }
        }
    }
}

TEST(SystemErrorText, FileThatCannotBeReadIsNamed) {
    try {
        plm::ReadWholeFile("/nonexistent-folder/picture.bmp");
        FAIL() << "read a missing file";
    } catch (const plm::FileError& e) {
        EXPECT_STREQ(e.what(), "「/nonexistent-folder/picture.bmp」を読めません。ファイルがありません。");
    }
}

}  // namespace
