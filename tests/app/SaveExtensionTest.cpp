// The save dialog's filter decides only the extension added; the format written follows the
// final extension.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "picturefiles/PictureCodec.h"
#include "picturefiles/SaveExtension.h"

namespace {

// One row: the name as typed, the number of the chosen filter, the name expected back, and a
// letter for the format the written file must have.
struct ExtensionCase {
    const char* name;
    int filter;
    const char* expected;
    char format;  // J JPEG, B bitmap, P PNG, W WebP
};

// An extension that already fits the filter is kept in any letter case; any other stays and the
// filter's own is appended, so photo.jpg under filter 1 becomes photo.jpg.bmp. Filter 9 adds
// nothing. The last row has its only dot in the folder name, which must not count as the file's
// extension.
const ExtensionCase kExtensionCases[] = {
    {"photo", 2, "photo.jpg", 'J'},
    {"photo.jpg", 1, "photo.jpg.bmp", 'B'},
    {"photo.PNG", 2, "photo.PNG.jpg", 'J'},
    {"photo.bmp", 2, "photo.bmp.jpg", 'J'},
    {"photo.JPEG", 2, "photo.JPEG", 'J'},
    {"photo.BMP", 1, "photo.BMP", 'B'},
    {"photo", 1, "photo.bmp", 'B'},
    {"photo", 3, "photo.png", 'P'},
    {"photo.jpg", 3, "photo.jpg.png", 'P'},
    {"photo.Png", 3, "photo.Png", 'P'},
    {"photo.png", 1, "photo.png.bmp", 'B'},
    {"photo.png", 2, "photo.png.jpg", 'J'},
    {"photo", 4, "photo.webp", 'W'},
    {"photo.png", 4, "photo.png.webp", 'W'},
    {"photo.WEBP", 4, "photo.WEBP", 'W'},
    {"photo.webp", 3, "photo.webp.png", 'P'},
    {"photo.webp", 1, "photo.webp.bmp", 'B'},
    {"photo.jpeg", 9, "photo.jpeg", 'J'},
    {"photo", 9, "photo", 'B'},
    {"dir.jpg/photo", 2, "dir.jpg/photo.jpg", 'J'},
};

TEST(SaveExtension, FilterAddsTheExtensionAndTheFinalOneDecidesTheFormat) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The last row writes into this folder, so it has to exist before the loop.
    ASSERT_TRUE(QDir(dir.path()).mkdir("dir.jpg"));
    plm::Surface picture(4, 3);
    picture.Fill(0x336699);
    for (const ExtensionCase& c : kExtensionCases) {
        SCOPED_TRACE(c.name);
        const std::string corrected = CorrectSaveExtension(c.name, c.filter);
        EXPECT_EQ(corrected, c.expected);
        // Each predicate is checked on every row, so a JPEG name must also be refused as PNG and
        // WebP, and a bitmap row needs all three to be false.
        EXPECT_EQ(IsJpegPath(corrected), c.format == 'J');
        EXPECT_EQ(IsPngPath(corrected), c.format == 'P');
        EXPECT_EQ(IsWebpPath(corrected), c.format == 'W');

        const std::string path = dir.path().toStdString() + "/" + corrected;
        WritePicture(path, picture);
        std::ifstream in(path, std::ios::binary);
        // Zeroed so that a missing or short file fails the comparisons below instead of leaving
        // them to read indeterminate bytes.
        char magic[12] = {};
        in.read(magic, 12);
        if (c.format == 'W') {
            EXPECT_EQ(std::string(magic, 4), "RIFF");
            // Bytes 4 to 7 hold the RIFF size, which varies with the content, so they are skipped.
            EXPECT_EQ(std::string(magic + 8, 4), "WEBP");
        } else if (c.format == 'J') {
            // Where char is signed, 0xFF reads as -1 and would not equal 255 without the cast.
            EXPECT_EQ(static_cast<unsigned char>(magic[0]), 0xFF);
            EXPECT_EQ(static_cast<unsigned char>(magic[1]), 0xD8);
        } else if (c.format == 'P') {
            EXPECT_EQ(static_cast<unsigned char>(magic[0]), 0x89);
            EXPECT_EQ(std::string(magic + 1, 1), "P");
        } else {
            // Also reached by "photo" under filter 9: a name with no extension is written as a
            // bitmap.
            EXPECT_EQ(std::string(magic, 2), "BM");
        }
    }
}

struct AnimationCase {
    const char* name;
    int filter;
    const char* expected;
    // Empty for the filters that save a still picture.
    std::optional<AnimationFormat> format;
};

TEST(SaveExtension, AnimationFiltersAddTheirExtensionAndDecideTheFormat) {
    const AnimationCase cases[] = {
        {"clip", 5, "clip.webp", AnimationFormat::WebP},
        {"clip.WebP", 5, "clip.WebP", AnimationFormat::WebP},
        {"clip.png", 5, "clip.png.webp", AnimationFormat::WebP},
        {"clip", 6, "clip.png", AnimationFormat::Png},
        {"clip.PNG", 6, "clip.PNG", AnimationFormat::Png},
        {"clip.gif", 6, "clip.gif.png", AnimationFormat::Png},
        {"clip", 7, "clip.gif", AnimationFormat::Gif},
        {"clip.Gif", 7, "clip.Gif", AnimationFormat::Gif},
        {"clip.webp", 7, "clip.webp.gif", AnimationFormat::Gif},
        {"clip.png", 3, "clip.png", std::nullopt},
        {"clip", 4, "clip.webp", std::nullopt},  // the still WebP
        {"clip.gif", 1, "clip.gif.bmp", std::nullopt},
        {"clip.jpg", 2, "clip.jpg", std::nullopt},
    };
    for (const AnimationCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.filter));
        EXPECT_EQ(CorrectSaveExtension(c.name, c.filter), c.expected);
        // The format comes from the filter number alone: filters 3 and 6 both end in clip.png, yet
        // only 6 gives an animation.
        EXPECT_EQ(AnimationFilterFormat(c.filter), c.format);
    }
}

}  // namespace
