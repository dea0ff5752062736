#pragma once
// "porumera --make-plugin SOURCE [OUTPUT] [--force]": a complete plug-in set from a folder of
// ordinary PNG files (see PluginSource.h), checked at the end by the plug-in checker.
#include <QtGlobal>

#include <ostream>
#include <string>
#include <vector>

#include "platform/Surface.h"
#include "pluginmaker/PluginSource.h"
#include "toolsets/PluginCheck.h"

// Exit status when nothing was made (bad arguments, a bad source, files in the way).
constexpr int kMakerFailed = 3;

// One pattern: the picture scaled to w × h with a smooth filter, its colours multiplied by its
// opacity, so what is transparent becomes black, the colour key (black adds nothing and takes
// nothing, so soft edges stay soft).
plm::Surface PatternPixels(const QImage& picture, int w, int h);

// The tool's sheet: eight patterns a row, numbered row by row (8 or 16 patterns single frame,
// 64 or 72 animated).
plm::Surface MakeSheet(const SourceTool& tool, int patternWidth, int patternHeight);

// The palette page, 252 × 91: each tool's icon (drawn from its first pattern, an animated
// one's fifth frame) normal in the top row and selected in the second, then the title strip.
plm::Surface MakePage(const PluginSource& source);

// What the title strip cannot show of a title, in the maker's words: wider than the strip,
// or characters the Japanese Gothic has no glyph for. The set is still made.
std::vector<QString> TitleWarnings(const QString& title);

// The base name of the files made from a source folder: its name, with characters that a
// description could not hold (separators, blanks, quotes, '=' and ';') turned into '_'.
std::string PluginBaseName(const std::string& sourceFolder);

// While it lives, Qt's own messages (the image readers', libpng's, the platform's) are dropped:
// they are English and say nothing the maker's own messages do not.
class QuietQtMessages {
public:
    QuietQtMessages() : previous_(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {}
    ~QuietQtMessages() { qInstallMessageHandler(previous_); }
    QuietQtMessages(const QuietQtMessages&) = delete;
    QuietQtMessages& operator=(const QuietQtMessages&) = delete;

private:
    QtMessageHandler previous_;
};

// Runs the maker on the arguments after "--make-plugin". Without OUTPUT the set goes into the
// last of the folders start-up reads (the user's own plug-in folder), and the check covers all
// of them, as start-up sees them; with OUTPUT it covers that folder. Prints what it writes,
// then the checker's report, and returns the checker's exit status, or kMakerFailed (with the
// reason on err) when it made nothing. Needs a QGuiApplication (fonts for the title).
int RunPluginMaker(const std::vector<std::string>& args,
                   const std::vector<PluginFolder>& startupFolders, std::ostream& out,
                   std::ostream& err);
