/*
 * Holds the table of cases for the parameterised scan test and the builders that make their files.
 * The builders give description keys, plain 8 x 8 bitmaps and BMP data that is oversized or cut
 * short, and the table pairs them with the expected outcome. The test writes a case's files, runs
 * the scan, hands the resulting tools and pages to the case's check, then compares the checker's
 * status and lines. A later file replaces an earlier one of the same name, so a case can start
 * from a good set and spoil one member.
 */
#include "tests/toolsets/PluginScanCases.h"

#include <gtest/gtest.h>

namespace pluginscantest {

namespace {

// D0 = page, D1..D6 = tools1..tools6.
std::string Keys(const std::string& page, const std::string& tools) {
    // Lines end in CR LF, as in a Windows text file. Keys("a", "t") gives D0=a and D1=t1 to D6=t6,
    // so several descriptions can have pages of their own and share the tool bitmaps.
    std::string text = "D0=" + page + "\r\n";
    for (int i = 1; i <= 6; ++i) text += "D" + std::to_string(i) + "=" + tools + std::to_string(i) + "\r\n";
    return text;
}

// An RLE8 bitmap of w × h whose stream is end-of-line codes only (every pixel black).
std::string HugeRleBitmap(uint32_t w, uint32_t h) {
    std::string b = "BM";
    // Appends the low n bytes of v, lowest first, as BMP headers store numbers: put(40, 4) gives
    // 28 00 00 00.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    // For 8000 x 8000 this is 64000000 / 256 + 2 = 250002 bytes, or 125001 two-byte end-of-line
    // codes, more than the 8000 rows need. The product is taken in 32 bits, so w * h must stay
    // below 2^32.
    const uint32_t stream = w * h / 256 + 2;
    // After the two letters come the file size, the reserved bytes and the offset of the stream.
    // The offset is 14 + 40 + 8 = 62, the 8 being the two palette entries written below.
    put(14 + 40 + 8 + stream, 4), put(0, 4), put(14 + 40 + 8, 4);
    // The info header: its own size, width, height, one plane, 8 bits per pixel, compression 1 for
    // RLE8, and the stream's length.
    put(40, 4), put(w, 4), put(h, 4), put(1, 2), put(8, 2), put(1, 4), put(stream, 4);
    put(0, 4), put(0, 4), put(2, 4), put(0, 4);
    put(0, 4), put(0xFFFFFF, 4);  // palette: black, white
    b.append(stream, '\0');
    return b;
}

// An 8 × 8 bitmap whose pixel data stops partway: RLE8 codes for four of its rows with no
// end, or 32-bit rows of which the file holds three.
std::string CutShortBitmap(bool rle) {
    std::string data;
    if (rle) {
        // A run of 8 pixels of palette index 1, then end-of-line. The explicit length keeps the
        // two zero bytes, which would otherwise end the string early. Four rows make 16 bytes,
        // with no end-of-bitmap code after them.
        for (int row = 0; row < 4; ++row) data += std::string("\x08\x01\0\0", 4);
    } else {
        data.assign(3 * 8 * 4, '\x11');
    }
    const uint32_t offset = 14 + 40 + (rle ? 8 : 0);
    std::string b = "BM";
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    // The headers give the sizes really written, for instance 54 + 96 = 150 for the 32-bit file.
    // They agree with the file, so the shortfall shows only against the 8 x 8 dimensions.
    put(offset + static_cast<uint32_t>(data.size()), 4), put(0, 4), put(offset, 4);
    put(40, 4), put(8, 4), put(8, 4), put(1, 2), put(rle ? 8 : 32, 2), put(rle ? 1 : 0, 4);
    put(static_cast<uint32_t>(data.size()), 4), put(0, 4), put(0, 4);
    put(rle ? 2 : 0, 4), put(0, 4);
    // The comma joins both palette entries into one statement, so the if governs both; with a
    // semicolon the second would also go into the 32-bit file.
    if (rle) put(0, 4), put(0xFFFFFF, 4);  // palette: black, white
    return b + data;
}

// Appends b and keeps duplicates. The order carries meaning: bitmaps are written in turn, so an a2
// in the second list overwrites the one SevenBitmaps made.
template <typename T>
std::vector<T> Join(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The check for cases where no set is added. It compares with a newly made table instead of
// listing the defaults, and goes through all the tools to catch a sheet or pattern size left
// behind by a refused set.
void ExpectUntouched(const ToolTable& tools, const Pages& pages) {
    const ToolTable fresh;
    EXPECT_EQ(tools.SetCount, fresh.SetCount);
    EXPECT_EQ(tools.SplitMasks, fresh.SplitMasks);
    EXPECT_EQ(tools.Animated, fresh.Animated);
    for (int t = 0; t < kToolCount; ++t) {
        EXPECT_EQ(tools.Items[t].Sheet(), fresh.Items[t].Sheet()) << "tool " << t;
        EXPECT_EQ(tools.Items[t].PatternWidth, fresh.Items[t].PatternWidth) << "tool " << t;
        EXPECT_EQ(tools.Items[t].PatternHeight, fresh.Items[t].PatternHeight) << "tool " << t;
    }
    for (const plm::Surface& page : pages) EXPECT_TRUE(page.Empty());
}

}  // namespace

std::string SevenKeys(const std::string& prefix) { return Keys(prefix + "0", prefix); }

// The colour identifies a file once it is loaded: with firstColor 0x100, a0 is 0x100 and a6 is
// 0x106, so a check can tell which bitmap reached which slot.
std::vector<Bmp> SevenBitmaps(const std::string& prefix, uint32_t firstColor) {
    std::vector<Bmp> out;
    for (int i = 0; i <= 6; ++i) out.push_back({prefix + std::to_string(i), 8, 8, firstColor + i});
    return out;
}

const std::string kSjisName = "\x95\x5C\x8E\x86";
// What kSjisName must decode to. The checker's lines use this form even where the file on disk has
// the Shift-JIS bytes.
const std::string kUtf8Name = "表紙";

const std::vector<ScanCase>& Cases() {
    // Page p owns tools 6p to 6p + 5, so the first added set has page 2 and items 12 to 17, and
    // the keys numbered n belong to item 11 + n. Where a key occurs twice the first is expected to
    // win, which is why cases put their special D keys ahead of SevenKeys. The checker's status is
    // 0 when each description is added, 1 when at least one is refused and 2 when there is no
    // folder.
    static const std::vector<ScanCase> cases = {
        {"all seven files present: added at the next page",
         {{"a.plp", "[PLMPLUGIN]\r\n" + SevenKeys("a") + "T3=1\r\nM1=1\r\nW4=0x10\r\nH5=$20\r\nW6=junk\r\n"}},
         SevenBitmaps("a", 0x100),
         {},
         {},
         3,
         {"a.plp"},
         [](const ToolTable& tools, const Pages& pages) {
             // The two built-in sets hold pages 0 and 1, so the first plug-in lands at index 2,
             // which the checker counts as page 3.
             EXPECT_EQ(Color(pages[2]), 0x100u);
             for (int p = 0; p < 6; ++p) EXPECT_EQ(Color(tools.Items[12 + p].Sheet()), 0x101u + p);
             EXPECT_EQ(tools.SplitMasks[14], 1);
             EXPECT_EQ(tools.Animated[12], 1);
             // Hexadecimal is accepted with 0x or $: 0x10 is 16 and $20 is 32. A pattern 16 wide
             // does not fit the 8-pixel sheet, so the checker counts 0 patterns, yet the set is
             // still added.
             EXPECT_EQ(tools.Items[15].PatternWidth, 16);
             EXPECT_EQ(tools.Items[16].PatternHeight, 32);
             EXPECT_EQ(tools.Items[17].PatternWidth, 200);  // not an integer: the default
             EXPECT_EQ(tools.Items[12].PatternHeight, 200);
             // Item 18 is the first tool of the next page, which loading one set must not reach.
             EXPECT_TRUE(tools.Items[18].Sheet().Empty());
         },
         0,
         {"「a.plp」: パレットの 3 ページ目に追加されます (最大 8 ページ)",
          "  ページ: D0 \"a0\" 「a0.dat」、8x8",
          "  ツール 4: D4 \"a4\" 「a4.dat」、T4=0 M4=0 W4=16 H4=200",
          "    シート 8x8、模様 16x200 が 0 個 (一コマのツールには 8 個必要): "
          "足りないため、模様 0〜7 は何も描きません",
          "  ツール 3: D3 \"a3\" 「a3.dat」、T3=1 M3=0 W3=200 H3=200"}},
        {"D3 missing: skipped",
         {{"a.plp", "[PLMPLUGIN]\r\nD0=a0\r\nD1=a1\r\nD2=a2\r\nD4=a4\r\nD5=a5\r\nD6=missing\r\n"}},
         SevenBitmaps("a", 0x100),
         {},
         {},
         2,
         {"a.plp"},
         ExpectUntouched,
         1,
         // Every file is tested, so both missing ones are named.
         {"「a.plp」: 追加されません: 7 つのファイルのうち D3、D6 がありません",
          "  ツール 3: D3 \"@\" 「@.dat」、T3=0 M3=0 W3=200 H3=200",
          "    ファイルがありません",
          "  ツール 6: D6 \"missing\" 「missing.dat」、T6=0 M6=0 W6=200 H6=200",
          "  ツール 2: D2 \"a2\" 「a2.dat」、T2=0 M2=0 W2=200 H2=200",
          "    シート 8x8、模様 200x200 が 0 個 (一コマのツールには 8 個必要): "
          "足りないため、模様 0〜7 は何も描きません"}},
        {"M2=1 without T2: animated, additive patterns for both passes",
         {{"a.plp", "[PLMPLUGIN]\r\n" + SevenKeys("a") + "M2=1\r\nW2=2\r\nH2=1\r\n"}},
         Join(SevenBitmaps("a", 0x100), {{"a2", 16, 8, 0x222}}),  // replaces a2: 8×8 patterns of 2×1
         {},
         {},
         3,
         {"a.plp"},
         [](const ToolTable& tools, const Pages&) {
             // The 16 x 8 sheet holds 16 / 2 = 8 columns and 8 / 1 = 8 rows, the 64 patterns an
             // animated tool needs.
             EXPECT_EQ(tools.Animated[13], 1);
             EXPECT_EQ(tools.SplitMasks[13], 0);
             // The flags are read differently: animation needs exactly 1, while a split mask only
             // has to be nonzero.
             const bool animated = tools.Animated[13] == 1;
             const bool split = tools.SplitMasks[13] != 0;
             for (int v = 0; v < 8; ++v) {
                 for (int f = 0; f < 8; ++f) {
                     // Without a split mask the subtractive pass has no patterns of its own, so it
                     // must pick the additive one for all 64 pairs of v and f.
                     EXPECT_EQ(SubtractivePattern(animated, split, v, f), AdditivePattern(animated, v, f));
                 }
             }
         },
         0,
         {"  ツール 2: D2 \"a2\" 「a2.dat」、T2=0 M2=1 W2=2 H2=1",
          "    シート 16x8、模様 2x1 が 64 個 (動くツールには 64 個必要): OK"}},
        {"W1=100 with a 1600-wide sheet: 16 columns",
         {{"a.plp", "[PLMPLUGIN]\r\n" + SevenKeys("a") + "W1=100\r\n"}},
         Join(SevenBitmaps("a", 0x100), {{"a1", 1600, 200, 0x111}}),
         {},
         {},
         3,
         {"a.plp"},
         [](const ToolTable& constTools, const Pages&) {
             // The check receives a const table and BuildPatterns changes it, so the patterns are
             // built in a copy.
             ToolTable tools = constTools;
             tools.BuildPatterns();
             EXPECT_EQ(tools.Items[12].PatternCount(), 16);
             EXPECT_EQ(tools.Items[12].PatternRect(1), (plm::Rect{100, 0, 200, 200}));
             // Rectangles are left, top, right, bottom. Pattern 15 starts at 15 x 100 = 1500 and
             // ends exactly at the sheet's right edge.
             EXPECT_EQ(tools.Items[12].PatternRect(15), (plm::Rect{1500, 0, 1600, 200}));
         },
         0,
         {"    シート 1600x200、模様 100x200 が 16 個 (一コマのツールには 8 個必要): OK"}},
        {"seven acceptable descriptions: the first six in name order",
         {{"g.plp", "[PLMPLUGIN]\r\n" + Keys("g", "t")},
          {"B.PLP", "[PLMPLUGIN]\r\n" + Keys("b", "t")},
          {"_.plp", "[PLMPLUGIN]\r\n" + Keys("u", "t")},
          {"a.plp", "[PLMPLUGIN]\r\n" + Keys("a", "t")},
          {"D.plp", "[PLMPLUGIN]\r\n" + Keys("d", "t")},
          {"c.Plp", "[PLMPLUGIN]\r\n" + Keys("c", "t")},
          {"e.plp", "[PLMPLUGIN]\r\n" + Keys("e", "t")},
          {"readme.txt", "D0=x"},
          {"f.plp.bak", "D0=x"}},
         Join(SevenBitmaps("t", 0x100),
              {{"a", 4, 4, 0xA}, {"b", 4, 4, 0xB}, {"c", 4, 4, 0xC}, {"d", 4, 4, 0xD},
               {"e", 4, 4, 0xE}, {"g", 4, 4, 0xF}, {"u", 4, 4, 0x5F}}),
         {},
         {},
         8,
         // Upper-case folding puts '_' after the letters.
         {"a.plp", "B.PLP", "c.Plp", "D.plp", "e.plp", "g.plp", "_.plp"},
         [](const ToolTable& tools, const Pages& pages) {
             // The picture of g is coloured 0xF, so the values rise in the expected name order,
             // although the descriptions are written in another order.
             const std::array<uint32_t, 6> expected = {0xA, 0xB, 0xC, 0xD, 0xE, 0xF};
             for (int s = 2; s < 8; ++s) EXPECT_EQ(Color(pages[s]), expected[s - 2]) << "page " << s;
             // The seventh set, _.plp, has all its files; it is left out only because 2 built-in
             // and 6 added sets reach the limit of 8.
             EXPECT_TRUE(pages[8].Empty());
             EXPECT_EQ(Color(tools.Items[47].Sheet()), 0x106u);
         },
         1,
         {"「a.plp」: パレットの 3 ページ目に追加されます (最大 8 ページ)",
          "「g.plp」: パレットの 8 ページ目に追加されます (最大 8 ページ)",
          "「_.plp」: 追加されません: 上限の 8 セットに達しています"}},
        {"a folder named x.plp: skipped",
         {},
         {},
         {},
         {"x.plp"},
         2,
         {"x.plp"},
         ExpectUntouched,
         1,
         {"「x.plp」: 追加されません: 7 つのファイルのうち D0、D1、D2、D3、D4、D5、D6 がありません",
          "  ページ: D0 \"@\" 「@.dat」"}},
        // 250 KB of end-of-line codes are a valid RLE8 bitmap of 8000 × 8000 black pixels,
        // which would take 256 MB once read.
        {"a bitmap over the size limit: unreadable, checked before it is read",
         {{"a.plp", "[PLMPLUGIN]\r\n" + SevenKeys("a")}},
         SevenBitmaps("a", 0x100),
         {{"plugin/a2.dat", HugeRleBitmap(8000, 8000)}},
         {},
         2,
         {"a.plp"},
         ExpectUntouched,
         1,
         {"「a.plp」: 追加されません: D2 をビットマップとして読めません"}},
        {"an unreadable bitmap alone: the table untouched",
         {{"a.plp", "[PLMPLUGIN]\r\n" + SevenKeys("a") + "T1=1\r\nM1=1\r\nW1=7\r\n"}},
         SevenBitmaps("a", 0x100),
         {{"plugin/a4.dat", "not a bitmap at all"}},
         {},
         2,
         {"a.plp"},
         ExpectUntouched,
         1,
         {"「a.plp」: 追加されません: D4 をビットマップとして読めません",
          "    ビットマップとして読めません: 「{plugin}/a4.dat」: Windows ビットマップではありません"}},
        // Told at the scan without reading the sheet whole: by the size of an uncompressed
        // one, by walking the stream of a run-length encoded one.
        {"a tool bitmap cut short: unreadable",
         {{"a.plp", "[PLMPLUGIN]\r\n" + SevenKeys("a")}},
         SevenBitmaps("a", 0x100),
         {{"plugin/a3.dat", CutShortBitmap(false)}},
         {},
         2,
         {"a.plp"},
         ExpectUntouched,
         1,
         {"「a.plp」: 追加されません: D3 をビットマップとして読めません",
          "    ビットマップとして読めません: 「{plugin}/a3.dat」: ファイルが途中で切れています"}},
        {"a tool bitmap whose run-length stream stops partway: unreadable",
         {{"a.plp", "[PLMPLUGIN]\r\n" + SevenKeys("a")}},
         SevenBitmaps("a", 0x100),
         {{"plugin/a5.dat", CutShortBitmap(true)}},
         {},
         2,
         {"a.plp"},
         ExpectUntouched,
         1,
         {"「a.plp」: 追加されません: D5 をビットマップとして読めません",
          "    ビットマップとして読めません: ランレングス圧縮のデータが途中で切れています"}},
        {"an unreadable bitmap, then a good set: the good one added at the page the bad one missed",
         {{"a.plp", "[PLMPLUGIN]\r\n" + SevenKeys("a") + "T1=1\r\nM1=1\r\nW1=7\r\n"},
          {"b.plp", "[PLMPLUGIN]\r\n" + SevenKeys("b")}},
         Join(SevenBitmaps("a", 0x100), SevenBitmaps("b", 0x200)),
         {{"plugin/a6.dat", std::string("BM\x10\0\0\0", 6)}},
         {},
         3,
         {"a.plp", "b.plp"},
         [](const ToolTable& tools, const Pages& pages) {
             // a.plp is refused for its a6, and b takes index 2 without leaving a gap.
             EXPECT_EQ(Color(pages[2]), 0x200u);
             EXPECT_EQ(Color(tools.Items[12].Sheet()), 0x201u);
             // a.plp asks for T1=1, M1=1 and W1=7 and b sets none of them, so the defaults here
             // show that nothing of the refused set carries over.
             EXPECT_EQ(tools.SplitMasks[12], 0);
             EXPECT_EQ(tools.Animated[12], 0);
             EXPECT_EQ(tools.Items[12].PatternWidth, 200);
             EXPECT_TRUE(pages[3].Empty());
         },
         1,
         {"「b.plp」: パレットの 3 ページ目に追加されます (最大 8 ページ)"}},
        {"a base name with ../: skipped",
         {{"a.plp", "[PLMPLUGIN]\r\nD2=../outside\r\n" + SevenKeys("a")}},
         SevenBitmaps("a", 0x100),
         {{"outside.dat", "x"}},
         {},
         2,
         {"a.plp"},
         ExpectUntouched,
         1,
         {"「a.plp」: 追加されません: 7 つのファイルのうち D2 がありません",
          "  ツール 2: D2 \"../outside\"、T2=0 M2=0 W2=200 H2=200",
          "    プラグインフォルダーの外のファイルを指しています"}},
        {"a Shift-JIS base name resolves",
         {{"a.plp", "[PLMPLUGIN]\r\nD1=" + kSjisName + "\r\n" + SevenKeys("a")}},
         Join(SevenBitmaps("a", 0x100), {{kUtf8Name, 8, 8, 0x777}}),
         {},
         {},
         3,
         {"a.plp"},
         [](const ToolTable& tools, const Pages&) {
             // 0x101 would mean that the later D1=a1 was taken. The 5C byte inside the first
             // character must be read as part of that character, not as a folder separator.
             EXPECT_EQ(Color(tools.Items[12].Sheet()), 0x777u);
         },
         0,
         {"  ツール 1: D1 \"" + kUtf8Name + "\" 「" + kUtf8Name + ".dat」、T1=0 M1=0 W1=200 H1=200"}},
        // Plug-in sets are made on Windows, where file names ignore case.
        {"names that differ from the files only in case, the extension's too: found",
         {{"a.plp", "[PLMPLUGIN]\r\nD0=P0\r\nD1=U\r\n" + SevenKeys("a")}},
         Join(SevenBitmaps("a", 0x100), {{"p0", 8, 8, 0x500}, {"u", 8, 8, 0x501, ".DAT"}}),
         {},
         {},
         3,
         {"a.plp"},
         [](const ToolTable& tools, const Pages& pages) {
             EXPECT_EQ(Color(pages[2]), 0x500u);
             EXPECT_EQ(Color(tools.Items[12].Sheet()), 0x501u);
         },
         0,
         {"  ページ: D0 \"P0\" 「p0.dat」、8x8",
          "  ツール 1: D1 \"U\" 「u.DAT」、T1=0 M1=0 W1=200 H1=200"}},
        {"base names in subfolders, either separator, folders in any case: found",
         {{"a.plp", "[PLMPLUGIN]\r\nD1=sub\\s1\r\nD2=sub/deep\\S2\r\nD3=SUB\\.\\s3\r\n" +
                        SevenKeys("a")}},
         Join(SevenBitmaps("a", 0x100),
              {{"sub/s1", 8, 8, 0x601}, {"sub/Deep/s2", 8, 8, 0x602}, {"sub/s3", 8, 8, 0x603}}),
         {},
         {"sub/Deep"},
         3,
         {"a.plp"},
         [](const ToolTable& tools, const Pages&) {
             // The three names try a backslash, mixed separators with other letter case, and a
             // single-dot step. Making sub/Deep also makes sub, where s1 and s3 lie.
             EXPECT_EQ(Color(tools.Items[12].Sheet()), 0x601u);
             EXPECT_EQ(Color(tools.Items[13].Sheet()), 0x602u);
             EXPECT_EQ(Color(tools.Items[14].Sheet()), 0x603u);
         },
         0,
         {"  ツール 1: D1 \"sub\\s1\" 「sub/s1.dat」、T1=0 M1=0 W1=200 H1=200",
          "  ツール 2: D2 \"sub/deep\\S2\" 「sub/Deep/s2.dat」、T2=0 M2=0 W2=200 H2=200"}},
        {"a subfolder that is missing, and names that leave the folder: missing",
         {{"a.plp", "[PLMPLUGIN]\r\nD1=nosub\\s1\r\nD2=sub\\..\\..\\outside\r\nD3=\\outside\r\n"
                    "D4=C:\\outside\r\nD5=/outside\r\n" + SevenKeys("a")}},
         Join(SevenBitmaps("a", 0x100), {{"nosub", 8, 8, 0x700}}),
         {{"outside.dat", "x"}},
         {"sub"},
         2,
         {"a.plp"},
         ExpectUntouched,
         1,
         {"「a.plp」: 追加されません: 7 つのファイルのうち D1、D2、D3、D4、D5 がありません",
          "  ツール 1: D1 \"nosub\\s1\" 「nosub/s1.dat」、T1=0 M1=0 W1=200 H1=200",
          "    ファイルがありません",
          "  ツール 2: D2 \"sub\\..\\..\\outside\"、T2=0 M2=0 W2=200 H2=200",
          "  ツール 3: D3 \"\\outside\"、T3=0 M3=0 W3=200 H3=200",
          "  ツール 4: D4 \"C:\\outside\"、T4=0 M4=0 W4=200 H4=200",
          "  ツール 5: D5 \"/outside\"、T5=0 M5=0 W5=200 H5=200",
          "    プラグインフォルダーの外のファイルを指しています"}},
        {"a Shift-JIS base name finds a file named in the same Shift-JIS bytes, in a Shift-JIS folder",
         {{"a.plp", "[PLMPLUGIN]\r\nD1=" + kSjisName + "\r\nD2=" + kSjisName + "\\x\r\n" +
                        SevenKeys("a")}},
         Join(SevenBitmaps("a", 0x100), {{kSjisName, 8, 8, 0x801}, {kSjisName + "/X", 8, 8, 0x802}}),
         {},
         {kSjisName},
         3,
         {"a.plp"},
         [](const ToolTable& tools, const Pages&) {
             // Here the file on disk has the raw Shift-JIS bytes, not UTF-8, so the lookup must
             // match either spelling of the name.
             EXPECT_EQ(Color(tools.Items[12].Sheet()), 0x801u);
             // The key holds 5C twice: inside the first character it belongs to the name, before
             // the x it separates folder from file. The x then finds X.dat by ignoring case.
             EXPECT_EQ(Color(tools.Items[13].Sheet()), 0x802u);
         },
         0,
         {"  ツール 1: D1 \"" + kUtf8Name + "\" 「" + kUtf8Name + ".dat」、T1=0 M1=0 W1=200 H1=200",
          "  ツール 2: D2 \"" + kUtf8Name + "\\x\" 「" + kUtf8Name + "/X.dat」、T2=0 M2=0 W2=200 H2=200"}},
        {"a description named in Shift-JIS: announced as on disk, its heading in Japanese",
         {{kSjisName + ".plp", "[PLMPLUGIN]\r\n" + SevenKeys("a")}},
         SevenBitmaps("a", 0x100),
         {},
         {},
         3,
         {kSjisName + ".plp"},
         [](const ToolTable&, const Pages& pages) { EXPECT_EQ(Color(pages[2]), 0x100u); },
         0,
         {"「" + kUtf8Name + ".plp」: パレットの 3 ページ目に追加されます (最大 8 ページ)"}},
        {"an unreadable bitmap named in Shift-JIS: the reader's message names it in Japanese",
         {{"a.plp", "[PLMPLUGIN]\r\nD1=" + kSjisName + "\r\n" + SevenKeys("a")}},
         SevenBitmaps("a", 0x100),
         {{"plugin/" + kSjisName + ".dat", "BM"}},
         {},
         2,
         {"a.plp"},
         ExpectUntouched,
         1,
         {"  ツール 1: D1 \"" + kUtf8Name + "\" 「" + kUtf8Name + ".dat」、T1=0 M1=0 W1=200 H1=200",
          "    ビットマップとして読めません: 「{plugin}/" + kUtf8Name + ".dat」: ファイルが短すぎます"}},
        // Read whole, its first lines would add the set.
        {"a description of 50 MB: skipped without being read",
         {{"a.plp", "[PLMPLUGIN]\r\n" + SevenKeys("a") + std::string(50u << 20, ' ')}},
         SevenBitmaps("a", 0x100),
         {},
         {},
         2,
         {"a.plp"},
         ExpectUntouched,
         1,
         {"「a.plp」: 追加されません: 説明ファイルを読めません: 「{plugin}/a.plp」は大きすぎます (52428862 "
          "バイト、上限は 1048576 バイト)"}},
        // Only the part the palette draws stays in memory.
        {"a page larger than the part drawn: kept as its top left 252 x 91",
         {{"a.plp", "[PLMPLUGIN]\r\n" + SevenKeys("a")}},
         Join(SevenBitmaps("a", 0x100), {{"a0", 1000, 700, 0x123}}),
         {},
         {},
         3,
         {"a.plp"},
         [](const ToolTable&, const Pages& pages) {
             // The picture is cut down in memory only; the checker still prints the file's own
             // 1000x700.
             EXPECT_EQ(pages[2].Width(), 252);
             EXPECT_EQ(pages[2].Height(), 91);
             EXPECT_EQ(Color(pages[2]), 0x123u);
         },
         0,
         {"  ページ: D0 \"a0\" 「a0.dat」、1000x700"}},
        {"no plug-in folder: nothing happens", {}, {}, {}, {}, 2, {}, ExpectUntouched, 2, {}, true},
    };
    return cases;
}

}  // namespace pluginscantest
