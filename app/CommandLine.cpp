/*
 * Turns the program's arguments into a CommandLine that says what to do, and supplies the texts
 * for help, version and a bad option. ParseCommandLine reads from left to right and passes over
 * the options meant for Qt, so that they are not reported as unknown. Help, version, the plug-in
 * maker and an unknown option end the reading at once, while the plug-in check reads on for its
 * folder. A picture argument goes through PicturePath, which turns file: URLs into paths.
 */
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QUrl>

#include <array>
#include <string_view>

#include "app/LocalPath.h"
#include "platform/Translate.h"

#ifndef PORUMERA_VERSION
// Must be a string literal, also when the build defines it: VersionText joins it to its neighbours
// at compile time.
#define PORUMERA_VERSION "0.1"
#endif

namespace {

// Qt's options that take the next argument as their value, and those that stand alone. Qt
// reads them with one dash or two.
constexpr std::array<std::string_view, 13> kQtWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "display", "geometry", "style", "stylesheet", "session",
    "name"};
constexpr std::array<std::string_view, 5> kQtAlone{"reverse", "widgetcount", "nograb", "dograb",
                                                   "sync"};

// Matches the whole name and its case, without dashes or "=value"; the caller strips those first.
template <size_t N>
bool In(const std::array<std::string_view, N>& list, std::string_view name) {
    for (std::string_view n : list) {
        if (n == name) return true;
    }
    return false;
}

}  // namespace

// Order matters: "--check-plugins dir a.png" sets PluginFolder to "dir" and drops a.png, whereas
// "a.png --check-plugins dir" fills both Picture and PluginFolder.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    bool pictureSeen = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An empty argument and a lone "-" count as plain arguments; after "--" so does everything
        // else, so "-- -x.png" names a picture.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (cl.What == CommandLine::Action::CheckPlugins) {
                if (!cl.PluginFolder) cl.PluginFolder = std::string(arg);
            } else if (!pictureSeen) {
                // A flag rather than a test for an empty Picture: an empty first argument still
                // takes the place, and later ones are ignored.
                pictureSeen = true;
                cl.Picture = PicturePath(argv[i]);
            }
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            cl.What = CommandLine::Action::Help;
            return cl;
        }
        if (arg == "--version") {
            cl.What = CommandLine::Action::Version;
            return cl;
        }
        if (arg == "--make-plugin") {
            // The maker reads the rest itself (its own --force among them).
            cl.What = CommandLine::Action::MakePlugin;
            // With nothing after the option both pointers are equal and the list is empty.
            cl.MakerArgs.assign(argv + i + 1, argv + argc);
            return cl;
        }
        if (arg == "--check-plugins") {
            cl.What = CommandLine::Action::CheckPlugins;
            // Reading goes on, so a later --help or unknown option still replaces this action.
            continue;
        }
        // Both "-style" and "--style" become "style".
        std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
        // A name with '=' is looked up only among the options that take a value, so "-reverse=1"
        // ends as a bad option although "-reverse" is accepted.
        if (const size_t eq = name.find('='); eq != std::string_view::npos) {
            // -style=fusion: the value is inside.
            if (In(kQtWithValue, name.substr(0, eq))) continue;
        } else if (In(kQtWithValue, name)) {
            // If the option is the last argument, i moves past argc and the loop simply ends.
            ++i;  // the value, whatever it looks like
            continue;
        } else if (In(kQtAlone, name)) {
            continue;
        }
        // Accepted only with its '=' inside the argument; the bare name is reported as unknown.
        if (name.starts_with("qmljsdebugger=")) continue;
        cl.What = CommandLine::Action::BadOption;
        cl.BadOption = std::string(arg);
        return cl;
    }
    return cl;
}

std::string PicturePath(const std::string& argument) {
    const QString text = QString::fromStdString(argument);
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        QUrl url(text);
        // file://localhost/… is this machine too (file managers write either form).
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
            url.setHost(QString());
        }
        if (url.isValid() && url.isLocalFile()) return UrlPath(url);
    }
    // The original bytes, not the converted text: a file name that is not valid UTF-8 would not
    // survive the trip through QString.
    return argument;
}

// When no translation is installed, translate returns the Japanese source text itself, so the
// usage can be shown without one.
std::string UsageText() {
    return QCoreApplication::translate(
               "CommandLine",
               "使い方: porumera [画像ファイル]\n"
               "        porumera --check-plugins [フォルダー]\n"
               "        porumera --make-plugin 元のフォルダー [プラグインのフォルダー] [--force]\n"
               "        porumera --help | --version\n"
               "\n"
               "画像ファイル (BMP、JPEG、PNG) を開いて、光のスタンプを押して遊びます。\n"
               "画像はパスか file:// で始まる URL で指定します。\n"
               "\n"
               "  --check-plugins [フォルダー]  プラグインの説明ファイル (*.plp) を調べ、起動時に\n"
               "                                どう読み込まれるかを表示します (ウィンドウは開きません)。\n"
               "                                フォルダーを省くと、プログラムのプラグインフォルダーと\n"
               "                                ユーザーのフォルダー ($XDG_DATA_HOME/porumera/plugin)\n"
               "                                をこの順に調べます。\n"
               "  --make-plugin 元のフォルダー [プラグインのフォルダー] [--force]\n"
               "                                PNG 画像のフォルダーからプラグインを作り、調べた結果を\n"
               "                                表示します (ウィンドウは開きません)。書き出し先を省くと\n"
               "                                ユーザーのプラグインフォルダーに作ります。同じ名前の\n"
               "                                ファイルは --force がなければ上書きしません。\n"
               "  -h, --help                    この使い方を表示します。\n"
               "  --version                     バージョンを表示します。\n"
               "\n"
               "Qt の標準オプション (-platform など) も使えます。\n")
        .toStdString();
}

std::string VersionText() { return "ぽるめら (porumera) " PORUMERA_VERSION "\n"; }

std::string BadOptionText(const std::string& option) {
    // The option's bytes as given, whatever their encoding.
    return plm::FillText(
               QCoreApplication::translate("CommandLine", "porumera: 不明なオプションです: %1")
                   .toStdString(),
               {option}) +
           "\n\n" + UsageText();
}
