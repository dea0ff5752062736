// WebP as the user meets it: a picture with transparency opened through the open dialog's
// WebP filter shows flattened over white; an animation opens at its first frame; a stroke
// saved through the save dialog's WebP filter, the name typed without its extension, is the
// picture on screen exactly as dwebp decodes the file; the file reopens.
#include <gtest/gtest.h>

#include "tests/e2e/E2eCanvas.h"
#include "tests/support/WebpTools.h"

namespace {

using e2e::Dialog;
namespace pal = e2e::pal;
using namespace webptools;

const std::string kTitle = "ぽるめら - ";
const std::string kOpen = "画像ファイルを開く";
const std::string kSave = "画像ファイルを保存する";

void OpenThroughTheDialog(e2e::XServer& x, const e2e::Session& s, const std::string& path,
                          const char* filterKey) {
    x.Click(s.palette.x + pal::kOpenX, s.palette.y + pal::kOpenY);
    const Dialog d{x.WaitWindow(kOpen)};
    if (filterKey) e2e::ChooseFilter(x, d, filterKey);
    e2e::EnterName(x, d, path);
    x.WaitGone(kOpen);
    x.WaitWindow(kTitle + path);
}

TEST(Webp, OpenedAndSavedThroughTheDialogs) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 600, 560);
    const plm::Surface start = e2e::TestPicture(320, 240, 5);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(start));
    folder.WriteFile("out/.keep", "");
    // Made by libwebp's own encoders: a lossless picture with alpha, and a two-frame animation.
    WritePam(folder.Path("alpha.pam"), WithAlpha(e2e::TestPicture(320, 240, 11), true));
    Tool(std::string(CWEBP) + " -lossless " + folder.Path("alpha.pam") + " -o " +
         folder.Path("alpha.webp"));
    const plm::Surface alphaShown = OverWhite(Dwebp(folder.Path("alpha.webp")));
    const plm::Surface firstFrame = e2e::TestPicture(320, 240, 12);
    WritePam(folder.Path("f1.pam"), WithAlpha(firstFrame, false));
    WritePam(folder.Path("f2.pam"), WithAlpha(e2e::TestPicture(320, 240, 13), false));
    Tool(std::string(IMG2WEBP) + " -lossless " + folder.Path("f1.pam") + " " +
         folder.Path("f2.pam") + " -o " + folder.Path("anim.webp"));

    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, kTitle + folder.Path("pic.bmp"));
    const e2e::Sheets sheets(folder);
    e2e::Canvas c(x, s, sheets, start);

    OpenThroughTheDialog(x, s, folder.Path("alpha.webp"), "w");
    c.model = alphaShown;
    c.Shows(c.model, "WebP with alpha over white");
    OpenThroughTheDialog(x, s, folder.Path("anim.webp"), nullptr);
    c.model = firstFrame;
    c.Shows(c.model, "animation's first frame");

    ASSERT_NO_FATAL_FAILURE(c.StrokeOfASingleFrameTool(160, 120));
    x.Click(s.palette.x + pal::kSaveX, s.palette.y + pal::kSaveY);
    const Dialog d{x.WaitWindow(kSave)};
    e2e::ChooseFilter(x, d, "w");
    e2e::EnterName(x, d, folder.Path("out/edited"));
    x.WaitGone(kSave);
    x.WaitWindow(kTitle + folder.Path("out/edited.webp"));
    ASSERT_TRUE(folder.Exists("out/edited.webp"));
    const Rgba saved = Dwebp(folder.Path("out/edited.webp"));
    EXPECT_TRUE(e2e::SamePixels(c.model, OverWhite(saved)));
    bool opaque = true;
    for (std::size_t i = 3; i < saved.bytes.size(); i += 4)
        opaque = opaque && saved.bytes[i] == 255;
    EXPECT_TRUE(opaque);

    OpenThroughTheDialog(x, s, folder.Path("out/edited.webp"), nullptr);
    c.Shows(c.model, "reopened");
    EXPECT_EQ(s.Exit(), 0);
}

}  // namespace
