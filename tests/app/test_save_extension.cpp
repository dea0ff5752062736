// The save dialog's filter decides only the extension added; the format written follows the
// final extension.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "picturefiles/PictureCodec.h"
#include "picturefiles/SaveExtension.h"

namespace {

// Runs a table of names and filter numbers through CorrectSaveExtension, saves a small picture
// under the resulting name in a temporary folder and reads its first two bytes back. Those bytes
// show which format was really written, so IsJpegPath and WritePicture are held to the same
// expected answer.
struct ExtensionCase {
    const char* name;
    int filter;
    const char* expected;
    bool jpeg;
};

const ExtensionCase kExtensionCases[] = {
    {"photo", 2, "photo.jpg", true},
    {"photo.jpg", 1, "photo.jpg.bmp", false},
    {"photo.PNG", 2, "photo.PNG.jpg", true},
    {"photo.bmp", 2, "photo.bmp.jpg", true},
    {"photo.JPEG", 2, "photo.JPEG", true},
    {"photo.BMP", 1, "photo.BMP", false},
    {"photo", 1, "photo.bmp", false},
    {"photo.jpeg", 3, "photo.jpeg", true},
    {"photo", 3, "photo", false},
    {"dir.jpg/photo", 2, "dir.jpg/photo.jpg", true},
};

TEST(SaveExtension, FilterAddsTheExtensionAndTheFinalOneDecidesTheFormat) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The last row writes into this folder, whose own .jpg must not count as the file's extension.
    ASSERT_TRUE(QDir(dir.path()).mkdir("dir.jpg"));
    plm::Surface picture(4, 3);
    picture.Fill(0x336699);
    for (const ExtensionCase& c : kExtensionCases) {
        SCOPED_TRACE(c.name);
        const std::string corrected = CorrectSaveExtension(c.name, c.filter);
        EXPECT_EQ(corrected, c.expected);
        EXPECT_EQ(IsJpegPath(corrected), c.jpeg);

        const std::string path = dir.path().toStdString() + "/" + corrected;
        WritePicture(path, picture);
        std::ifstream in(path, std::ios::binary);
        // Zeroed so that a missing or too short file fails the comparison below.
        char magic[2] = {};
        in.read(magic, 2);
        if (c.jpeg) {
            // Where char is signed, a plain 0xFF byte would compare as -1.
            EXPECT_EQ(static_cast<unsigned char>(magic[0]), 0xFF);
            EXPECT_EQ(static_cast<unsigned char>(magic[1]), 0xD8);
        } else {
            EXPECT_EQ(std::string(magic, 2), "BM");
        }
    }
}

}  // namespace
