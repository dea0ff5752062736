// The start's offer of a copy left by a save cut short: the question names the file, Yes
// writes the old content back, No removes the copy, Cancel keeps it for the next start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/RecoveryOffer.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Returns the bytes unchanged; a file that cannot be opened gives an empty string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, so the bytes are written before the
// next step.
void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An answer, with the picture's content and the presence of the copy expected after it.
struct OfferCase {
    const char* name;
    plm::Answer answer;
    const char* pictureAfter;
    bool copyStays;
};

class RecoveryOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(RecoveryOffer, AnswerDecidesBetweenTheCopyAndTheFile) {
    const OfferCase& c = GetParam();
    testsupport::TempDir dir("plm-offer");
    // Copied into a string at once, because the setenv below may invalidate the pointer getenv
    // returned.
    const std::string before = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    ::setenv("XDG_STATE_HOME", (dir.Path() / "state").c_str(), 1);
    const fs::path records = dir.Path() / "state" / "porumera";
    fs::create_directories(records);
    // The name is not ASCII, so the question's text also shows that the path is decoded as UTF-8.
    const fs::path picture = dir.Path() / "写真.bmp";
    Put(picture, "half new");
    // The copy as a save in place leaves it in the state folder.
    const fs::path copy = records / "recovery-abcdefgh";
    // A header line, the picture's path, a zero byte, then the old content. The zero byte is built
    // as a string of length one, since appending the literal "\0" would add nothing.
    Put(copy, "PORUMERA-RECOVERY 1\n" + picture.string() + std::string(1, '\0') + "old whole");

    plm::test::ScriptedPrompts prompts;
    prompts.answers = {c.answer};
    // The variable must already point to the temporary folder here, or the copy would not be
    // found.
    OfferRecoveries(nullptr, prompts);
    // Put back before the first ASSERT, which would leave the function early and skip it.
    if (before.empty()) {
        ::unsetenv("XDG_STATE_HOME");
    } else {
        ::setenv("XDG_STATE_HOME", before.c_str(), 1);
    }

    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].question);
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("確認"));
    EXPECT_EQ(prompts.shown[0].text,
              QStringLiteral("「") + QString::fromStdString(picture.string()) +
                  QStringLiteral("」の保存が途中で止まりました。保存する前の内容が残っています。\n"
                                 "元に戻しますか？（いいえ: 残っている内容を削除します。"
                                 "キャンセル: 次の起動時にもう一度尋ねます）"));
    // Only Yes changes the picture, from "half new" to "old whole".
    EXPECT_EQ(Read(picture), c.pictureAfter);
    EXPECT_EQ(fs::exists(copy), c.copyStays);
}

// The case names hold only letters, so they serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(
    Answers, RecoveryOffer,
    ::testing::Values(OfferCase{"Yes", plm::Answer::Yes, "old whole", false},
                      OfferCase{"No", plm::Answer::No, "half new", false},
                      OfferCase{"Cancel", plm::Answer::Cancel, "half new", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
