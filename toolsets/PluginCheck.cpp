/*
 * Writes a readable report on plug-in folders and returns a status for the whole run. A running
 * count of sets goes from folder to folder; each description found is evaluated against it, and
 * its verdict is printed, followed by its page and its tools. Sheets that were read are also
 * divided into patterns, to tell whether they hold as many as their tool needs. Failures become
 * lines of text and a higher status, and the remaining folders are still checked.
 */
#include "toolsets/PluginCheck.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/SystemErrorText.h"
#include "platform/Translate.h"
#include "stamp/PictureCollection.h"
#include "toolsets/PluginScan.h"

namespace {

using plm::FillText;
using plm::TranslateText;

// "D3 "sub\star" 「sub/Star.dat」": the key, the value as written and the file it names inside
// the plug-in folder (the one found, whatever the case of its name).
std::string Describe(int index, const PluginFile& file) {
    std::string text = "D" + std::to_string(index) + " \"" + PrintableName(file.BaseName) + "\"";
    if (!file.Shown.empty()) text += FillText(TranslateText("PluginCheck", " 「%1」"), {file.Shown});
    return text;
}

// Gives an empty string for the two states that are no problem, Found and Read; callers test for
// that before printing a line. The switch has no default, so a compiler that warns about unhandled
// enumerators can point out a newly added state.
std::string FileProblem(const PluginFile& file) {
    switch (file.State) {
    case PluginFileState::Missing: return TranslateText("PluginCheck", "ファイルがありません");
    case PluginFileState::NotInFolder:
        return TranslateText("PluginCheck", "プラグインフォルダーの外のファイルを指しています");
    case PluginFileState::BadName:
        return TranslateText("PluginCheck", "名前が UTF-8 でも Shift-JIS でもありません");
    case PluginFileState::Unreadable:
        return FillText(TranslateText("PluginCheck", "ビットマップとして読めません: %1"), {file.Error});
    case PluginFileState::Found:
    case PluginFileState::Read: break;
    }
    return {};
}

// One line; the files themselves are described below it.
std::string Reason(const PluginSet& set) {
    // Joins the keys of the files that bad picks out: with files 0 and 3 it gives "D0、D3". Only
    // the separator is translated. The parameter is a plain function pointer, so the lambdas
    // passed in cannot capture anything.
    const auto keys = [&](bool (*bad)(const PluginFile&)) {
        std::string list;
        for (int i = 0; i < kPluginFiles; ++i) {
            if (bad(set.Files[i])) {
                list += (list.empty() ? "D" : TranslateText("PluginCheck", "、") + "D") +
                        std::to_string(i);
            }
        }
        return list;
    };
    switch (set.Verdict) {
    case PluginVerdict::Added: break;
    case PluginVerdict::MissingFiles:
        // This verdict also covers a description that could not be read. That has to be tested
        // first, or the message would blame the files instead of the description.
        if (!set.DescriptionError.empty()) {
            return FillText(
                TranslateText("PluginCheck", "追加されません: 説明ファイルを読めません: %1"),
                {set.DescriptionError});
        }
        // The 7 is part of the translated text, while keys counts up to kPluginFiles, so the two
        // have to change together.
        return FillText(
            TranslateText("PluginCheck", "追加されません: 7 つのファイルのうち %1 がありません"),
            {keys([](const PluginFile& f) { return !f.Exists(); })});
    case PluginVerdict::SetLimit:
        return FillText(
            TranslateText("PluginCheck", "追加されません: 上限の %1 セットに達しています"),
            {std::to_string(kMaxSets)});
    case PluginVerdict::UnreadableFiles:
        return FillText(
            TranslateText("PluginCheck", "追加されません: %1 をビットマップとして読めません"),
            {keys([](const PluginFile& f) { return f.State == PluginFileState::Unreadable; })});
    }
    return {};
}

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

void PrintTool(std::ostream& out, int p, const PluginFile& file, const PluginTool& tool) {
    const std::string i = std::to_string(p + 1);
    // p counts from 0, the keys from 1. The description's values are printed before the state is
    // looked at, so they appear even for a tool whose file is missing or unreadable.
    out << FillText(TranslateText("PluginCheck", "  ツール %1: %2"), {i, Describe(p + 1, file)});
    out << TranslateText("PluginCheck", "、") << "T" << i << "=" << tool.SplitMasks << " M" << i << "=" << tool.Animated << " W" << i
        << "=" << tool.PatternWidth << " H" << i << "=" << tool.PatternHeight << "\n";
    // Only a sheet that was read has a size to divide. A file in state Found ends here without a
    // message, as FileProblem has none for it.
    if (file.State != PluginFileState::Read) {
        const std::string problem = FileProblem(file);
        if (!problem.empty()) out << "    " << problem << "\n";
        return;
    }
    // The division the picture collection itself makes.
    plm::PictureCollectionItem item;
    item.PatternWidth = tool.PatternWidth;
    item.PatternHeight = tool.PatternHeight;
    item.SetPictureFile(file.File, file.Width, file.Height);
    item.Restore();
    // For the report only: a pattern size of 0 or less is shown as the whole side of the sheet, so
    // width 0 on a sheet 320 wide prints 320. The item above was given the value as written.
    const int pw = tool.PatternWidth > 0 ? tool.PatternWidth : file.Width;
    const int ph = tool.PatternHeight > 0 ? tool.PatternHeight : file.Height;
    const int count = item.PatternCount();
    const int needed = PatternsNeeded(tool);
    // Any nonzero SplitMasks counts as having masks, but only an Animated of exactly 1 counts as
    // animated; a 2 is reported as a single-frame tool.
    const std::string kind =
        tool.SplitMasks != 0
            ? (tool.Animated == 1 ? TranslateText("PluginCheck", "減算用の模様を持つ動くツール")
                                  : TranslateText("PluginCheck", "減算用の模様を持つ一コマのツール"))
            : (tool.Animated == 1 ? TranslateText("PluginCheck", "動くツール")
                                  : TranslateText("PluginCheck", "一コマのツール"));
    // Patterns are numbered from 0, so the missing ones run from count to needed - 1: 8 patterns
    // where 16 are needed leaves out 8 to 15. Too few patterns is only reported here; it does not
    // change the status returned.
    out << FillText(TranslateText("PluginCheck", "    シート %1、模様 %2 が %3 個 (%4には %5 個必要)"),
                    {Size(file.Width, file.Height), Size(pw, ph), std::to_string(count), kind,
                     std::to_string(needed)})
        << (count >= needed
                ? std::string(": OK")
                : FillText(TranslateText("PluginCheck", ": 足りないため、模様 %1〜%2 は何も描きません"),
                           {std::to_string(count), std::to_string(needed - 1)}))
        << "\n";
}

}  // namespace

namespace {

// One folder's descriptions, counting on from setCount. 0, 1 or 2 as RunPluginCheck.
int CheckFolder(const PluginFolder& folder, int& setCount, std::ostream& out) {
    std::string dir = folder.Path;
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined is reported below
    // like one that is no folder.
    if (!std::filesystem::is_directory(std::filesystem::path(dir), ec)) {
        // Asked without the trailing '/', which would make a file look absent.
        const std::filesystem::path bare(dir.substr(0, dir.size() - 1));
        // symlink_status does not follow the link, so a link whose target is gone still counts as
        // present and gives 2. Only an optional folder may be absent and give 0.
        if (folder.Optional && !std::filesystem::exists(std::filesystem::symlink_status(bare, ec))) {
            out << FillText(TranslateText("PluginCheck", "プラグインフォルダー「%1」: ありません"),
                            {PrintablePath(dir)})
                << "\n";
            return 0;
        }
        out << FillText(
                   TranslateText("PluginCheck", "プラグインフォルダー「%1」: フォルダーとして読めません"),
                   {PrintablePath(dir)})
            << "\n";
        return 2;
    }
    // A folder can pass the test above and still fail to be listed, for example for want of read
    // permission, so ec is looked at again.
    const std::vector<std::string> names = ListPluginDescriptions(dir, &ec);
    if (ec) {
        out << FillText(TranslateText("PluginCheck",
                                      "プラグインフォルダー「%1」: フォルダーとして読めません: %2"),
                        {PrintablePath(dir), plm::ReadErrorReason(ec.value())})
            << "\n";
        return 2;
    }
    out << FillText(TranslateText("PluginCheck", "プラグインフォルダー「%1」"), {PrintablePath(dir)})
        << "\n";
    if (names.empty()) out << TranslateText("PluginCheck", "説明ファイル (*.plp) がありません") << "\n";

    bool allAdded = true;
    // One index serves all the descriptions of this folder, and the next folder starts with a new
    // one.
    PluginFolderIndex index;
    for (const std::string& name : names) {
        // setCount is the number of sets taken so far, before this one. A rejected set leaves it
        // unchanged, so the next one added gets the page number this one would have had.
        PluginSet set = EvaluatePlugin(index, dir, name, setCount, PluginReading::EveryFile);
        if (set.Verdict == PluginVerdict::Added) {
            ++setCount;
            out << FillText(TranslateText("PluginCheck",
                                          "「%1」: パレットの %2 ページ目に追加されます (最大 %3 ページ)"),
                            {PrintableName(name), std::to_string(setCount), std::to_string(kMaxSets)})
                << "\n";
        } else {
            allAdded = false;
            out << FillText(TranslateText("PluginCheck", "「%1」: %2"), {PrintableName(name), Reason(set)})
                << "\n";
        }
        // The files are described for rejected sets too, as the details behind the one line of
        // Reason.
        PluginFile& page = set.Files[0];
        out << FillText(TranslateText("PluginCheck", "  ページ: %1"), {Describe(0, page)});
        if (page.State == PluginFileState::Read) {
            out << TranslateText("PluginCheck", "、") << Size(page.Width, page.Height);
        }
        out << "\n";
        if (const std::string problem = FileProblem(page); !problem.empty()) {
            out << "    " << problem << "\n";
        }
        // Files[0] is the page, so tool p has its file at p + 1 but its settings at p.
        for (int p = 0; p < kSetSize; ++p) PrintTool(out, p, set.Files[p + 1], set.Tools[p]);
    }
    // A folder without descriptions also gives 0, since nothing in it was rejected.
    return allAdded ? 0 : 1;
}

}  // namespace

int RunPluginCheck(const std::string& folder, std::ostream& out) {
    // The folder is passed as not optional, so a missing one gives 2 rather than 0.
    return RunPluginCheck(std::vector<PluginFolder>{{folder, false}}, out);
}

int RunPluginCheck(const std::vector<PluginFolder>& folders, std::ostream& out) {
    // Counting starts after the built-in sets and runs on through all folders, so their order
    // decides the page numbers and which sets meet the limit.
    int setCount = kBuiltinSets;
    int status = 0;
    for (const PluginFolder& folder : folders) {
        // The worst result wins: 0, 2 and 1 give 2. No folders at all give 0.
        status = std::max(status, CheckFolder(folder, setCount, out));
    }
    return status;
}
