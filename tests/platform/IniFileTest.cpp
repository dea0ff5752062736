// Initialisation files read as the Windows profile functions read them, written back
// atomically, and the platform's integer conversion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/Errors.h"
#include "platform/FileReading.h"
#include "platform/IniFile.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using plm::IniFile;
using plm::StrToIntDef;

namespace {

// Binary mode keeps CR, LF and padding bytes exactly as given, so a file's size equals
// text.size(); the 1 MiB cases depend on that. The stream is a temporary, so it is flushed and
// closed before the function returns and the file can be read at once.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One row: parse `text`, look up `key` in `section`, compare with `expected`. `text` is a
// std::string because the UTF-16 rows hold NUL bytes. nullopt means that no such key is found,
// which is different from an empty string, the value of a key with nothing after its equals sign.
struct Lookup {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

using namespace std::string_literals;

// Rows with NUL bytes need the `s` suffix: without it the string would end at the first NUL and
// the row would test only a few bytes. In the UTF-16 LE row the bytes 42 30 are U+3042, which is
// E3 81 82 in UTF-8. In the BE row the surrogates D83D DE00 join to U+1F600, F0 9F 98 80. A lone
// D800 becomes U+FFFD, EF BF BD.
const Lookup kLookups[] = {
    {"plain", "[S]\nk=v\n", "S", "k", "v"},
    {"section and key without regard to case", "[PlmPlugin]\nD1=a\n", "PLMPLUGIN", "d1", "a"},
    {"only ASCII letters fold", "[S]\n\xC3\x84=x\n", "S", "\xC3\xA4", std::nullopt},
    {"first section of a name is the one searched", "[S]\na=1\n[s]\nb=2\n", "S", "b", std::nullopt},
    {"first occurrence of a key wins", "[S]\nk=1\nK=2\n", "S", "k", "1"},
    {"blanks around names and value", "[ \tS \t]\n \t k \t= \t v w \t\n", "S", "k", "v w"},
    {"double quotes around the value removed", "[S]\nk = \" v \"\n", "S", "k", " v "},
    {"single quotes around the value removed", "[S]\nk='v'\n", "S", "k", "v"},
    {"only one pair removed", "[S]\nk=\"\"v\"\"\n", "S", "k", "\"v\""},
    {"unmatched quotes kept", "[S]\nk=\"v'\n", "S", "k", "\"v'"},
    {"a lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
    {"inner quotes kept", "[S]\nk=a \"b\"\n", "S", "k", "a \"b\""},
    {"empty value", "[S]\nk=\n", "S", "k", ""},
    {"comment line", "[S]\n;k=1\n  ; k=2\nk=3\n", "S", "k", "3"},
    {"semicolon after a value is part of it", "[S]\nk=1 ; one\n", "S", "k", "1 ; one"},
    {"line without an equals sign is no key", "[S]\nk\nk=2\n", "S", "k", "2"},
    {"split at the first equals sign", "[S]\na=b=c\n", "S", "a", "b=c"},
    {"no key named with the rest", "[S]\na=b=c\n", "S", "a=b", std::nullopt},
    {"unclosed bracket opens no section", "[S]\n[T\nk=1\n", "S", "k", "1"},
    {"unclosed bracket is no section name", "[S]\n[T\nk=1\n", "T", "k", std::nullopt},
    {"text after the closing bracket ignored", "[S] trailing\nk=1\n", "S", "k", "1"},
    {"keys before any section belong to none", "k=1\n[S]\n", "", "k", std::nullopt},
    {"empty section name", "[]\nk=1\n", "", "k", "1"},
    {"CRLF line ends", "[S]\r\na=1\r\nk=2\r\n", "S", "k", "2"},
    {"CR line ends", "[S]\ra=1\rk=2\r", "S", "k", "2"},
    {"LF CR is two line ends", "[S]\n\rk=2", "S", "k", "2"},
    {"last line without an end", "[S]\nk=2", "S", "k", "2"},
    {"UTF-8 byte order mark skipped", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "1"},
    {"UTF-16 LE converted", "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\x42\x30"s, "S", "k", "\xE3\x81\x82"},
    {"UTF-16 BE converted", "\xFE\xFF\0[\0S\0]\0\n\0k\0=\xD8\x3D\xDE\x00"s, "S", "k",
     "\xF0\x9F\x98\x80"},
    {"unpaired surrogate replaced", "\xFF\xFE[\0S\0]\0\n\0k\0=\0\x00\xD8"s, "S", "k",
     "\xEF\xBF\xBD"},
    {"Shift-JIS bytes kept as they are", "[S]\nk=\x83\x58\x83\x5E\n", "S", "k", "\x83\x58\x83\x5E"},
    {"long line", "[S]\nk=" + std::string(100000, 'x') + "\n", "S", "k", std::string(100000, 'x')},
    {"missing section", "[S]\nk=1\n", "T", "k", std::nullopt},
};

TEST(IniFile, LookupsFollowTheProfileRules) {
    for (const Lookup& c : kLookups) {
        SCOPED_TRACE(c.what);
        // Both sides are compared as optionals, so a missing key and an empty value cannot pass
        // for each other. EXPECT rather than ASSERT lets the remaining rows run after a failure.
        EXPECT_EQ(IniFile::Parse(c.text).Value(c.section, c.key), c.expected);
    }
}

TEST(IniFile, ReadStringAndReadIntegerUseTheirDefaults) {
    // `$1F` reads as hexadecimal, 16 + 15 = 31. `12px` gives the whole default, 5, and not the 12
    // it starts with, so a malformed number and a missing key look the same to the caller.
    const IniFile ini = IniFile::Parse("[S]\nn=$1F\nbad=12px\ns=text\n");
    EXPECT_EQ(ini.ReadInteger("S", "n", 5), 31);
    EXPECT_EQ(ini.ReadInteger("S", "bad", 5), 5);
    EXPECT_EQ(ini.ReadInteger("S", "none", 5), 5);
    EXPECT_EQ(ini.ReadString("S", "s", "@"), "text");
    EXPECT_EQ(ini.ReadString("S", "none", "@"), "@");
}

struct Conversion {
    const char* text;
    int expected;  // kDef when the text does not read as an integer
};
// No row has this number as its proper result, so getting it back can only mean that the text was
// refused. A new row must not use it as a real value.
constexpr int kDef = -12345;

// Decimal text must fit a signed 32-bit integer, while hexadecimal text is taken as a 32-bit
// pattern: $FFFFFFFF is -1 and $80000000 is INT32_MIN, but $100000000 needs a 33rd bit and is
// refused. Leading zeros do not count towards that limit, so the nine digits of $000000001 give 1.
// A sign comes before the hexadecimal prefix, never after it. Spaces and tabs are skipped in front
// only, and a newline is not skipped even there.
const Conversion kConversions[] = {
    {"0", 0},
    {"42", 42},
    {"+42", 42},
    {"-42", -42},
    {"007", 7},
    {"  \t 42", 42},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"2147483648", kDef},
    {"-2147483649", kDef},
    {"99999999999999999999", kDef},
    {"00000000000000000001", 1},
    {"$1F", 31},
    {"$1f", 31},
    {"x1F", 31},
    {"X1F", 31},
    {"0x1F", 31},
    {"0X1F", 31},
    {"-$10", -16},
    {"+0x10", 16},
    {"-x10", -16},
    {"$7FFFFFFF", 2147483647},
    {"$FFFFFFFF", -1},
    {"$80000000", INT32_MIN},
    {"$100000000", kDef},
    {"$000000001", 1},
    {"", kDef},
    {"   ", kDef},
    {"-", kDef},
    {"+", kDef},
    {"$", kDef},
    {"x", kDef},
    {"0x", kDef},
    {"42 ", kDef},
    {"42px", kDef},
    {"4 2", kDef},
    {"- 42", kDef},
    {"+-42", kDef},
    {"$-10", kDef},
    {"0x-10", kDef},
    {"00x10", kDef},
    {"$1G", kDef},
    {"1.5", kDef},
    {"1e3", kDef},
    {"\n42", kDef},
    {"\xEF\xBC\x94\xEF\xBC\x92", kDef},  // full-width digits
};

TEST(StrToIntDef, Table) {
    for (const Conversion& c : kConversions) {
        // The quotes make blank and empty texts visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(StrToIntDef(c.text, kDef), c.expected);
    }
}

// GoogleTest builds a new fixture object for each test, so each starts with its own `dir_` and can
// count or reuse file names without regard to the others.
class IniFiles : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return dir_.File(name); }
    static std::string Contents(const std::string& path) {
        // The bytes are held in a named variable because both iterators must come from the same
        // container. They are returned unconverted, so line ends can be compared exactly.
        const auto b = plm::ReadWholeFile(path);
        return {b.begin(), b.end()};
    }
    testsupport::TempDir dir_{"porumera-ini"};
};

TEST_F(IniFiles, WritingUpdatesTheFirstOccurrenceOrAppends) {
    // Section `a` and key `k` both occur twice when case is ignored. Writing A/K changes only the
    // first match, k=1 to k=-7, and keeps the file's own spelling of both names; K=2 and the
    // second section stay as they were. The LF input comes out with CRLF and one blank line
    // between sections.
    IniFile ini = IniFile::Parse("[a]\nk=1\nK=2\n[A]\nk=3\n[b]\nx=0\n");
    ini.WriteInteger("A", "K", -7);    // first section, first key
    ini.WriteString("b", "new", "v");  // appended to its section
    ini.WriteInteger("c", "n", 5);     // a new section at the end
    EXPECT_EQ(ini.Serialize(),
              "[a]\r\nk=-7\r\nK=2\r\n\r\n[A]\r\nk=3\r\n\r\n[b]\r\nx=0\r\nnew=v\r\n\r\n"
              "[c]\r\nn=5\r\n");
}

TEST_F(IniFiles, SavedValuesReadBackUnchanged) {
    // Reading strips outer blanks and one pair of quotes, so values such as " leading" or
    // "\"quoted\"" would come back changed if they were written bare. The last value is not valid
    // UTF-8 and must survive byte for byte.
    const std::string kValues[] = {"plain",    " leading", "trailing\t", "\"quoted\"",
                                   "'single'", "\"",       "a=b",        "; not a comment",
                                   "",         "\x83\x58"};
    IniFile ini;
    for (std::size_t i = 0; i < std::size(kValues); ++i)
        ini.WriteString("S", "k" + std::to_string(i), kValues[i]);
    ini.WriteInteger("MainWindow", "X", INT32_MIN);
    ini.Save(Path("plm.cfg"));
    const IniFile back = IniFile::Load(Path("plm.cfg"));
    for (std::size_t i = 0; i < std::size(kValues); ++i)
        EXPECT_EQ(back.Value("S", "k" + std::to_string(i)), kValues[i]) << i;
    // The default is 0, so a failed read of the lowest integer cannot pass as a success.
    EXPECT_EQ(back.ReadInteger("MainWindow", "X", 0), INT32_MIN);
}

TEST_F(IniFiles, SaveReplacesTheFileAndLeavesNoTemporary) {
    // The temporary stream closes at the end of this statement, before Load opens the file.
    std::ofstream(Path("plm.cfg")) << "[Old]\nk=1\n";
    IniFile ini = IniFile::Load(Path("plm.cfg"));
    ini.WriteInteger("ToolBox", "X", 3);
    ini.Save(Path("plm.cfg"));
    EXPECT_EQ(Contents(Path("plm.cfg")), "[Old]\r\nk=1\r\n\r\n[ToolBox]\r\nX=3\r\n");
    // The folder was empty at the start, so one entry means that plm.cfg is there and no temporary
    // file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
}

TEST_F(IniFiles, SaveIntoAMissingFolderThrowsAndLeavesNothing) {
    IniFile ini;
    ini.WriteInteger("S", "k", 1);
    EXPECT_THROW(ini.Save(Path("none/plm.cfg")), plm::FileError);
    // Save must report the missing folder and not create it.
    EXPECT_FALSE(fs::exists(Path("none")));
}

TEST_F(IniFiles, MissingOrUnreadableFileIsEmpty) {
    EXPECT_EQ(IniFile::Load(Path("none.cfg")).Serialize(), "");
    fs::create_directory(Path("folder.plp"));  // a folder matching the plug-in pattern
    // Load does not throw for a folder; the result is an empty IniFile, as for a missing file.
    EXPECT_EQ(IniFile::Load(Path("folder.plp")).Serialize(), "");
}

// plm.cfg as anything but a small regular file reads as missing at once: a FIFO is not waited
// on, a device is not read without end, a file over 1 MiB is not read whole. Each load runs in
// a child process with an alarm, so a fault shows as a failure, not as a hung test.
TEST_F(IniFiles, HostileFilesReadAsMissingAtOnce) {
    const std::string keys = "[MainWindow]\r\nX=12\r\n";
    // `size` must be at least the 20 bytes of `keys`, or resize would cut them off. The added
    // spaces form a last line without an equals sign, so they add no key. With the keys in front,
    // a reader that merely stopped at the limit would still find X=12 and fail the rows that
    // expect -1.
    const auto padded = [&](std::size_t size) {
        std::string text = keys;
        text.resize(size, ' ');
        return text;
    };
    struct Case {
        const char* title;
        // Returns void because ASSERT_EQ needs that. A failed ASSERT leaves only this function,
        // not the loop that called it.
        std::function<void(const std::string& path)> make;
        int x;  // MainWindow X as read; -1 when the file reads as missing
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, -1},
        {"a link to a FIFO",
         [&](const std::string& p) {
             ASSERT_EQ(::mkfifo((p + ".fifo").c_str(), 0600), 0);
             fs::create_symlink(p + ".fifo", p);
         },
         -1},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, -1},
        {"/dev/null's kind, a character device",
         [](const std::string& p) { fs::create_symlink("/dev/null", p); }, -1},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, -1},
        {"a link to a folder", [](const std::string& p) { fs::create_directory_symlink("/", p); }, -1},
        {"a dangling link", [](const std::string& p) { fs::create_symlink(p + ".gone", p); }, -1},
        {"keys followed by 50 MB", [&](const std::string& p) { WriteText(p, padded(50u << 20)); }, -1},
        {"one byte over 1 MiB", [&](const std::string& p) { WriteText(p, padded((1u << 20) + 1)); }, -1},
        {"exactly 1 MiB: read", [&](const std::string& p) { WriteText(p, padded(1u << 20)); }, 12},
        {"a link to a small file: read",
         [&](const std::string& p) {
             WriteText(p + ".real", keys);
             fs::create_symlink(p + ".real", p);
         },
         12},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The files of earlier cases stay in the folder, so the counter gives each case a name of
        // its own.
        const std::string path = Path(("plm" + std::to_string(n++) + ".cfg").c_str());
        c.make(path);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must end with _exit and never return into the test: otherwise it would run the
        // fixture's destructor and GoogleTest's reporting a second time. If the load blocks,
        // SIGALRM kills the child after 10 seconds, which also bounds the parent's waitpid.
        if (pid == 0) {
            ::alarm(10);
            // The default of -1 is what the rows expect for a file read as missing, so the exit
            // status alone carries the verdict to the parent.
            const int x = IniFile::Load(path).ReadInteger("MainWindow", "X", -1);
            ::_exit(x == c.x ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << "the load hung or crashed (signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
        // A child ended by a signal counts as -1 here, so a hang fails this check as well as the
        // one above.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "read X differently";
    }
}

// The reader's refusals name the file and say why, in Japanese.
TEST_F(IniFiles, SmallFileReaderSaysWhyItRefuses) {
    const std::string big = Path("big.plp");
    WriteText(big, std::string(2000, 'x'));
    const std::string fifo = Path("pipe.plp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Returns the refusal's text, or "(read)" when nothing was thrown, so a file wrongly accepted
    // shows up as a plain string mismatch.
    const auto message = [](const std::string& path, std::size_t max) {
        try {
            plm::ReadSmallRegularFile(path, max);
        } catch (const plm::FileError& e) {
            return std::string(e.what());
        }
        return std::string("(read)");
    };
    EXPECT_EQ(message(big, 1999), "「" + big + "」は大きすぎます (2000 バイト、上限は 1999 バイト)");
    EXPECT_EQ(message(fifo, 1999), "「" + fifo + "」は普通のファイルではありません");
    const std::string folder = Path("sub.plp");
    fs::create_directory(folder);
    EXPECT_EQ(message(folder, 1999), "「" + folder + "」はフォルダーです");
    // The limit is inclusive: the same 2000 bytes refused at 1999 are read in full at 2000.
    EXPECT_EQ(plm::ReadSmallRegularFile(big, 2000).size(), 2000u);
}

}  // namespace
