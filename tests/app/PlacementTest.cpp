/*
 * Checks how the places of the main window and the tool box are read from plm.cfg, fitted to the
 * screen and written back. The table runs file contents through parsing, ReadPlacement and
 * ClampPlacement in that order. The remaining tests use real files in a temporary folder, to see
 * that written values come back and that a write which changes nothing leaves the file alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/Placement.h"

namespace {

struct PlacementCase {
    const char* name;
    const char* file;  // contents of plm.cfg, nullptr for no file
    // X, Y, W, H, ToolX and ToolY after clamping, not as read from the file.
    Placement expected;
};

// Screen 1920×1080 throughout.
const PlacementCase kCases[] = {
    {"no file", nullptr, {0, 0, 480, 320, 0, 0}},
    {"plain values", "[MainWindow]\nX=100\nY=50\nW=800\nH=600\n[ToolBox]\nX=900\nY=700\n",
     {100, 50, 800, 600, 900, 700}},
    {"X beyond the screen", "[MainWindow]\nX=5000\n", {1440, 0, 480, 320, 0, 0}},
    {"W wider than what remains", "[MainWindow]\nX=1000\nW=1200\n", {1000, 0, 920, 320, 0, 0}},
    {"H taller than what remains", "[MainWindow]\nY=900\nH=600\n", {0, 760, 480, 320, 0, 0}},
    {"negative values", "[MainWindow]\nX=-5\nY=-7\nW=-1\nH=-1\n[ToolBox]\nX=-3\nY=-9\n",
     {0, 0, 480, 320, 0, 0}},
    {"palette beyond the screen", "[ToolBox]\nX=1900\nY=1070\n", {0, 0, 480, 320, 1552, 960}},
    {"hexadecimal forms", "[MainWindow]\nX=$1F\nY=x1F\nW=0x200\nH=0X150\n",
     {31, 31, 512, 336, 0, 0}},
    {"blanks", "[MainWindow]\n  X =  40  \nY=\t41\n", {40, 41, 480, 320, 0, 0}},
    {"garbage gives the default", "[MainWindow]\nX=12abc\nY=abc\nW=1e3\n", {0, 0, 480, 320, 0, 0}},
    {"overflow gives the default", "[MainWindow]\nX=99999999999\nW=4294967296\n",
     {0, 0, 480, 320, 0, 0}},
    {"section and key case", "[mainwindow]\nx=70\n[TOOLBOX]\ny=80\n", {70, 0, 480, 320, 0, 80}},
};

class PlacementTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTable, ReadsAndClamps) {
    const PlacementCase& c = GetParam();
    const plm::IniFile file = c.file ? plm::IniFile::Parse(c.file) : plm::IniFile();
    // The position is fitted first, against the default size of 480×320, and the size then gets
    // what remains. X=5000 becomes 1920-480=1440; X=1000 stays, and W=1200 is cut to
    // 1920-1000=920. The tool box stops at 1552 and 960, which leaves 368×120 for it.
    const Placement p = ClampPlacement(ReadPlacement(file), 1920, 1080);
    EXPECT_EQ(p.X, c.expected.X);
    EXPECT_EQ(p.Y, c.expected.Y);
    EXPECT_EQ(p.W, c.expected.W);
    EXPECT_EQ(p.H, c.expected.H);
    EXPECT_EQ(p.ToolX, c.expected.ToolX);
    EXPECT_EQ(p.ToolY, c.expected.ToolY);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "no file" becomes "no_file". Names must still differ after this
                             // change.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(PlacementFile, WriteThenReadKeepsAllSixValues) {
    // The process id keeps test processes running at the same time out of each other's folders.
    const auto dir = std::filesystem::temp_directory_path() / ("porumera-placement-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "plm.cfg").string();
    // A file left by an earlier run could already hold these values, and then nothing would be
    // written.
    std::filesystem::remove(path);
    WritePlacement(path, {10, 20, 640, 480, 30, 40});
    const Placement p = ReadPlacement(plm::IniFile::Load(path));
    EXPECT_EQ(p.X, 10);
    EXPECT_EQ(p.Y, 20);
    EXPECT_EQ(p.W, 640);
    EXPECT_EQ(p.H, 480);
    EXPECT_EQ(p.ToolX, 30);
    EXPECT_EQ(p.ToolY, 40);
    std::filesystem::remove_all(dir);
}

// Places as the file holds them already are not written again (the same file stays, not a
// new one renamed over it): writing waits for the disk, and the program ends meanwhile. A
// changed value is written.
TEST(PlacementFile, UnchangedPlacesAreNotWrittenAgain) {
    const auto dir = std::filesystem::temp_directory_path() / ("porumera-unchanged-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "plm.cfg").string();
    // The inode number tells whether path still leads to the same file; 0 means that stat failed.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    // As a user may have written it: other spacing, LF line ends.
    {
        // The stream closes at the end of this block, so the text is in the file before
        // WritePlacement reads it.
        std::ofstream f(path);
        f << "[MainWindow]\nX = 10\nY=20\nW=640\nH=480\n[ToolBox]\nX=30\nY=40\n";
    }
    const auto first = inode();
    // "X = 10" and "X=10" hold the same value, so different spacing alone causes no write.
    WritePlacement(path, {10, 20, 640, 480, 30, 40});
    EXPECT_EQ(inode(), first);
    WritePlacement(path, {10, 20, 640, 480, 31, 40});
    // The old file still exists while its replacement is made, so the two cannot share an inode
    // number.
    EXPECT_NE(inode(), first);
    EXPECT_EQ(ReadPlacement(plm::IniFile::Load(path)).ToolX, 31);
    std::filesystem::remove_all(dir);
}

}  // namespace
