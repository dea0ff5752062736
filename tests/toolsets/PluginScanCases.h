#pragma once
// The plug-in scan's table of folders: each case the files it lays out, what the scan must
// make of them and what the checker must print.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Surface.h"
#include "toolsets/ToolTable.h"

namespace pluginscantest {

using Pages = std::array<plm::Surface, 16>;

struct Bmp {
    std::string name;  // path inside plugin/ without the extension
    int width;
    int height;
    uint32_t color;
    std::string ext = ".dat";
};

struct Desc {
    std::string file;  // e.g. "a.plp"
    std::string text;  // the keys, one per line
};

struct ScanCase {
    const char* title;
    std::vector<Desc> descriptions;
    std::vector<Bmp> bitmaps;
    std::vector<std::pair<std::string, std::string>> otherFiles;  // path in the app folder, bytes
    std::vector<std::string> folders;                              // inside plugin/
    int setCount;                                                  // after the scan
    std::vector<std::string> announced;                            // beforeEach, in order
    std::function<void(const ToolTable&, const Pages&)> check;
    int checkStatus;                        // RunPluginCheck's result
    std::vector<std::string> checkLines;    // lines the checker prints, among others; "{plugin}/"
                                            // stands for the plug-in folder
    bool noPluginFolder = false;
};

// The colour of a picture's first pixel; all ones for no picture.
inline uint32_t Color(const plm::Surface& s) { return s.Empty() ? 0xFFFFFFFFu : s.Pixel(0, 0); }

// D0..D6 = prefix0..prefix6.
std::string SevenKeys(const std::string& prefix);

// Eight-by-eight bitmaps prefix0..prefix6, coloured firstColor, firstColor + 1, ...
std::vector<Bmp> SevenBitmaps(const std::string& prefix, uint32_t firstColor);

// "表紙" in Shift-JIS; the first character's second byte is 0x5C, a backslash in ASCII.
extern const std::string kSjisName;
extern const std::string kUtf8Name;

const std::vector<ScanCase>& Cases();

}  // namespace pluginscantest
