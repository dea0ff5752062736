// Initialisation files on arbitrary bytes: parse, look up the program's keys, convert their
// values, and check that writing a value and reading the saved text back gives it unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    plm::IniFile ini = plm::IniFile::Parse(text);
    const plm::IniFile reread = plm::IniFile::Parse(ini.Serialize());
    for (const char* section : {"PLMPLUGIN", "MainWindow", "ToolBox", ""}) {
        for (const char* key : {"D0", "D1", "T1", "M1", "W1", "H6", "X", "Y", "W", "H", ""}) {
            const auto v = ini.Value(section, key);
            if (v) plm::StrToIntDef(*v, 0);
            if (v != reread.Value(section, key)) std::abort();
        }
    }
    plm::StrToIntDef(text, -1);

    // The input's first line as a value, written and read back through the saved text.
    const std::string value(text.substr(0, text.find_first_of("\r\n")));
    ini.WriteString("PLMPLUGIN", "D1", value);
    ini.WriteInteger("ToolBox", "X", plm::StrToIntDef(value, 7));
    const plm::IniFile saved = plm::IniFile::Parse(ini.Serialize());
    if (saved.ReadString("plmplugin", "d1", "") != value) std::abort();
    if (saved.ReadInteger("toolbox", "x", 0) != plm::StrToIntDef(value, 7)) std::abort();
    return 0;
}
