// The program's plug-in folder and the user's own, read one after the other: the order of the
// pages, the limit of eight sets across both, and the checker's account of each folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "picturefiles/Bitmap.h"
#include "toolsets/PluginCheck.h"
#include "toolsets/PluginScan.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "plm-folders-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string Path(const std::string& sub) const { return (root_ / sub).string() + "/"; }

private:
    fs::path root_;
};

// A complete set named `name` in folder: name.plp and seven 8×8 bitmaps, the page filled
// with `colour` so the test can tell the pages apart.
void WriteSet(const std::string& folder, const std::string& name, uint32_t colour) {
    fs::create_directories(folder);
    std::ofstream desc(folder + name + ".plp", std::ios::binary);
    desc << "[PLMPLUGIN]\r\n";
    for (int i = 0; i <= 6; ++i) {
        desc << "D" << i << "=" << name << i << "\r\n";
        plm::Surface s(8, 8);
        s.Fill(i == 0 ? colour : 0x010101u * static_cast<uint32_t>(i));
        plm::WriteBitmapFile(folder + name + std::to_string(i) + ".dat", s);
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Index of the first line equal to want, or -1.
int LineOf(const std::vector<std::string>& lines, const std::string& want) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == want) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

TEST(PluginFolders, ProgramFolderFirstThenTheUsersUpToEightPages) {
    TempDir dir;
    const std::string program = dir.Path("share/porumera/plugin");
    const std::string user = dir.Path("home/.local/share/porumera/plugin");
    // Four in the program's folder, three in the user's: only six fit beside the two built-in
    // sets, so the user's last one (in name order) is left out.
    WriteSet(program, "p2", 0x200000);
    WriteSet(program, "p1", 0x100000);
    WriteSet(program, "p4", 0x400000);
    WriteSet(program, "p3", 0x300000);
    WriteSet(user, "u_b", 0x000200);
    WriteSet(user, "u_a", 0x000100);
    WriteSet(user, "u_c", 0x000300);

    ToolTable tools;
    std::array<plm::Surface, 16> pages;
    std::vector<std::string> announced;
    const std::vector<std::string> folders{program, user};
    ScanPluginFolders(folders, tools, pages,
                      [&](const std::string& name) { announced.push_back(name); });

    EXPECT_EQ(tools.SetCount, 8);
    EXPECT_EQ(announced, (std::vector<std::string>{"p1.plp", "p2.plp", "p3.plp", "p4.plp",
                                                   "u_a.plp", "u_b.plp", "u_c.plp"}));
    const uint32_t expected[] = {0x100000, 0x200000, 0x300000, 0x400000, 0x000100, 0x000200};
    for (int page = 2; page < 8; ++page) {
        ASSERT_EQ(pages[page].Width(), 8) << "page " << page;
        EXPECT_EQ(pages[page].Pixel(0, 0), expected[page - 2]) << "page " << page;
    }

    std::ostringstream out;
    EXPECT_EQ(RunPluginCheck({{program, false}, {user, true}}, out), 1);
    const std::vector<std::string> lines = Lines(out.str());
    const int programHeading = LineOf(lines, "プラグインフォルダー「" + program + "」");
    const int userHeading = LineOf(lines, "プラグインフォルダー「" + user + "」");
    const int p4 = LineOf(lines, "「p4.plp」: パレットの 6 ページ目に追加されます (最大 8 ページ)");
    const int ua = LineOf(lines, "「u_a.plp」: パレットの 7 ページ目に追加されます (最大 8 ページ)");
    const int ub = LineOf(lines, "「u_b.plp」: パレットの 8 ページ目に追加されます (最大 8 ページ)");
    const int uc = LineOf(lines, "「u_c.plp」: 追加されません: 上限の 8 セットに達しています");
    ASSERT_GE(programHeading, 0) << out.str();
    ASSERT_GE(userHeading, 0) << out.str();
    // Each description under the heading of the folder it came from.
    EXPECT_LT(programHeading, p4) << out.str();
    EXPECT_LT(p4, userHeading) << out.str();
    EXPECT_LT(userHeading, ua) << out.str();
    EXPECT_LT(ua, ub);
    EXPECT_LT(ub, uc);
}

TEST(PluginFolders, CheckerOnMissingFolders) {
    TempDir dir;
    const std::string program = dir.Path("plugin");
    const std::string user = dir.Path("no-such/plugin");
    WriteSet(program, "one", 0x123456);

    struct Case {
        const char* title;
        std::vector<PluginFolder> folders;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {"the user's folder absent is no failure", {{program, false}, {user, true}}, 0,
         "プラグインフォルダー「" + user + "」: ありません"},
        {"a folder asked for by name that is absent", {{user, false}}, 2,
         "プラグインフォルダー「" + user + "」: フォルダーとして読めません"},
        {"a file where the folder should be",
         {{program, false}, {program + "one.plp", true}}, 2,
         "プラグインフォルダー「" + program + "one.plp/」: フォルダーとして読めません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::ostringstream out;
        EXPECT_EQ(RunPluginCheck(c.folders, out), c.status);
        EXPECT_GE(LineOf(Lines(out.str()), c.line), 0) << out.str();
    }
}
