// A photo from a camera, opened, stamped and saved as JPEG through the real dialog: its Exif
// fields and colour profile, read back by exiftool, are the source file's, upright and without
// the thumbnail.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "picturefiles/PictureCodec.h"
#include "tests/e2e/E2e.h"
#include "tests/support/ExifTool.h"

namespace {

using e2e::Dialog;
using e2e::Win;
namespace pal = e2e::pal;

TEST(Metadata, ACameraPhotoKeepsItsExifAndProfileWhenSavedAsJpeg) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 149, 227, 600, 300);
    const std::string source = e2e::TestData("jpeg/made/camera_mm.jpg");
    std::ifstream in(source, std::ios::binary);
    folder.WriteFile("camera.jpg", std::string(std::istreambuf_iterator<char>(in), {}));
    const std::string title = "ぽるめら - ";
    e2e::Session s(x, folder, {folder.Path("camera.jpg")}, title + folder.Path("camera.jpg"));
    // Stored 227 × 149, shown upright by its orientation tag.
    const Win main = s.Main();
    EXPECT_EQ(main.w, 149);
    EXPECT_EQ(main.h, 227);

    // A stroke of the first tool.
    const Win p = s.palette;
    x.Click(p.x + pal::CellX(0), p.y + pal::kCellY);
    x.Move(main.x + 70, main.y + 110);
    x.Down();
    x.Up();
    x.Click(p.x + pal::CellX(0), p.y + pal::kCellY);

    x.Click(p.x + pal::kSaveX, p.y + pal::kSaveY);
    const Dialog d{x.WaitWindow("画像ファイルを保存する")};
    e2e::ChooseFilter(x, d, "j");
    e2e::EnterName(x, d, folder.Path("saved"));
    x.WaitGone("画像ファイルを保存する");
    x.WaitWindow(title + folder.Path("saved.jpg"));
    const std::string saved = folder.Path("saved.jpg");
    ASSERT_TRUE(folder.Exists("saved.jpg"));
    EXPECT_FALSE(e2e::SamePixels(DecodePicture(source), DecodePicture(saved))) << "no stroke saved";

    EXPECT_EQ(testsupport::ExifToolFields(saved),
              testsupport::SavedFromCamera(testsupport::ExifToolFields(source), 149, 227));
    EXPECT_EQ(testsupport::ExifToolBinary(saved, "ICC_Profile"),
              testsupport::ExifToolBinary(source, "ICC_Profile"));
    EXPECT_EQ(s.Exit(), 0);
}

}  // namespace
