// The command line as a shell or a desktop's "Open with" passes it.
#include <gtest/gtest.h>

#include <QDir>

#include <vector>

#include "app/CommandLine.h"

namespace {

using Action = CommandLine::Action;

// One command line and the whole result expected of it. The rows are aggregate initialisers, so
// the order of the fields here is the order of the values in each row.
struct Case {
    const char* title;
    // The loop puts the program's name in front, so a row lists only what the user typed.
    std::vector<const char*> args;  // after the program's name
    Action what;
    // Compared byte for byte, so a name that is not valid UTF-8 must come through unchanged. It is
    // checked for every action: "a.jpg" before "-x" is still expected, while "a.jpg" after
    // "--frobnicate" is not.
    std::string picture;  // its bytes
    // A row's {} is nullopt, meaning no folder was given, which differs from a folder with an
    // empty name.
    std::optional<std::string> folder;
    // The refused argument as typed, with its dashes and any "=value".
    std::string bad;
};

TEST(CommandLineParse, Table) {
    const Case cases[] = {
        {"nothing", {}, Action::Run, {}, {}, {}},
        {"a path", {"/tmp/a b.jpg"}, Action::Run, "/tmp/a b.jpg", {}, {}},
        {"only the first picture counts", {"one.bmp", "two.bmp"}, Action::Run, "one.bmp", {}, {}},
        {"a file URL, percent-encoded", {"file:///tmp/a%20b/%E5%86%99%E7%9C%9F.jpg"}, Action::Run,
         "/tmp/a b/写真.jpg", {}, {}},
        // "表" in Shift-JIS, as a file copied from a Windows archive is named.
        {"a name in Shift-JIS bytes", {"/tmp/\x95\x5C.jpg"}, Action::Run, "/tmp/\x95\x5C.jpg", {}, {}},
        {"a file URL of Shift-JIS bytes", {"file:///tmp/%95%5C.jpg"}, Action::Run,
         "/tmp/\x95\x5C.jpg", {}, {}},
        {"a file URL with localhost", {"file://localhost/tmp/x.png"}, Action::Run, "/tmp/x.png",
         {}, {}},
        {"a name that only starts like a URL", {"file-list.bmp"}, Action::Run, "file-list.bmp", {},
         {}},
        {"--help wins wherever it stands", {"a.jpg", "--help"}, Action::Help, "a.jpg", {}, {}},
        {"-h", {"-h"}, Action::Help, {}, {}, {}},
        {"--version", {"--version"}, Action::Version, {}, {}, {}},
        {"the checker on the default folders", {"--check-plugins"}, Action::CheckPlugins, {}, {},
         {}},
        {"the checker on a folder", {"--check-plugins", "/x/plugin"}, Action::CheckPlugins, {},
         "/x/plugin", {}},
        {"the maker takes the rest, its --force too", {"--make-plugin", "src", "--force"},
         Action::MakePlugin, {}, {}, {}},
        {"an unknown long option", {"--frobnicate", "a.jpg"}, Action::BadOption, {}, {},
         "--frobnicate"},
        {"an unknown short option after the picture", {"a.jpg", "-x"}, Action::BadOption, "a.jpg",
         {}, "-x"},
        {"--version=1 is no --version", {"--version=1"}, Action::BadOption, {}, {},
         "--version=1"},
        {"Qt's -platform and its value are Qt's", {"-platform", "offscreen", "a.jpg"}, Action::Run,
         "a.jpg", {}, {}},
        {"Qt's options with two dashes or '='", {"--style=fusion", "--reverse", "a.jpg"},
         Action::Run, "a.jpg", {}, {}},
        {"after -- a dash is a file name", {"--", "-odd.jpg"}, Action::Run, "-odd.jpg", {}, {}},
        {"a lone dash is a name", {"-"}, Action::Run, "-", {}, {}},
    };
    for (const Case& c : cases) {
        // The rows share the checks below, so the title tells which one failed.
        SCOPED_TRACE(c.title);
        std::vector<const char*> argv{"porumera"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The count includes the program's name: {"a.jpg", "-x"} gives 3. No null pointer ends the
        // array, so the parser must stop by the count.
        const CommandLine cl = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(cl.What, c.what);
        EXPECT_EQ(cl.Picture, c.picture);
        EXPECT_EQ(cl.PluginFolder, c.folder);
        EXPECT_EQ(cl.BadOption, c.bad);
        // The expected list is fixed here, not held in Case, so another MakePlugin row with
        // different arguments would need a field of its own. The parentheses keep the macro from
        // splitting the braced list at its comma.
        if (c.what == Action::MakePlugin) {
            EXPECT_EQ(cl.MakerArgs, (std::vector<std::string>{"src", "--force"}));
        }
    }
}

}  // namespace
