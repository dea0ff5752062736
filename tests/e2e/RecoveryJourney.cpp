// A save in place that was cut short left the picture's old content in a recovery copy: the
// next start asks, before anything opens, whether to put it back. Yes brings the old picture
// back and opens it; No removes the copy and leaves the file as the cut-short save left it.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/E2e.h"
#include "tests/e2e/E2eLanguage.h"

namespace {

const std::string kCopy = "home/.local/state/porumera/recovery-abcdefgh";

// The copy a save in place keeps in the user's state folder while it writes: a header that
// names the picture, then the old bytes.
std::string RecoveryCopy(const std::string& target, const std::string& old) {
    return "PORUMERA-RECOVERY 1\n" + target + std::string(1, '\0') + old;
}

// The program's folder as a kill in the middle of a save in place leaves it: pic.bmp torn, its
// old content in the recovery copy.
void LeaveTornSave(const e2e::ProgramFolder& folder, const std::string& torn,
                   const std::string& old) {
    folder.WritePlacement(0, 0, 480, 320, 700, 600);
    folder.WriteFile("pic.bmp", torn);
    folder.WriteFile(kCopy, RecoveryCopy(folder.Path("pic.bmp"), old));
}

// The question found by its caption, in each language.
class Recovery : public e2e::InLanguage {};

TEST_P(Recovery, NextStartOffersTheOldContentBack) {
    e2e::XServer x;
    const plm::Surface picture = e2e::TestPicture(200, 150, 8);
    const std::string old = e2e::EncodeBmp24(picture);
    // What a kill in the middle of writing in place leaves: the start of the new bytes.
    const std::string torn = old.substr(0, 54) + std::string(old.size() - 54, '\0');

    {
        SCOPED_TRACE("yes");
        e2e::ProgramFolder folder;
        LeaveTornSave(folder, torn, old);
        e2e::Program app(x, folder, {folder.Path("pic.bmp")});
        ASSERT_TRUE(x.WaitFocus(x.WaitWindow(t.confirm)));
        x.Key("y");
        const e2e::Win main = x.WaitWindow("ぽるめら - " + folder.Path("pic.bmp"));
        EXPECT_TRUE(x.WaitShows(main.x, main.y, picture, "old picture back and opened"));
        EXPECT_EQ(folder.ReadFile("pic.bmp"), old);
        EXPECT_FALSE(folder.Exists(kCopy));
    }
    {
        SCOPED_TRACE("no");
        e2e::ProgramFolder folder;
        LeaveTornSave(folder, torn, old);
        e2e::Program app(x, folder, {folder.Path("pic.bmp")});
        ASSERT_TRUE(x.WaitFocus(x.WaitWindow(t.confirm)));
        x.Key("n");
        EXPECT_TRUE(x.WaitGone(t.confirm));
        EXPECT_TRUE(x.WaitUntil([&] { return !folder.Exists(kCopy); }));
        x.WaitWindow("ぽるめら - " + folder.Path("pic.bmp"));
        EXPECT_EQ(folder.ReadFile("pic.bmp"), torn);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Recovery, ::testing::ValuesIn(e2e::Languages()),
                         e2e::LanguageTestName());

}  // namespace
