/*
 * Builds a plug-in set from a source folder and has the checker report on the result.
 * RunPluginMaker reads the whole source into memory first, derives the base name, prints title
 * warnings, and only then touches the output folder. Pictures travel as QImage until PatternPixels
 * turns them into surfaces of the set's pattern size, which MakeSheet tiles and MakePage shrinks
 * into icons. The list from SetFileNames ties the steps together: the check for files in the way,
 * the bitmaps and the description use the same names in the same order. One SetWriter takes the
 * files, and Commit follows the last Add.
 */
#include "pluginmaker/PluginMaker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QRawFont>

#include <filesystem>
#include <system_error>

#include "picturefiles/Bitmap.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Translate.h"
#include "pluginmaker/SetWriter.h"
#include "toolsets/PluginCheck.h"

namespace fs = std::filesystem;

namespace {

constexpr int kIconWidth = 42;
constexpr int kIconHeight = 40;
// The page is kPageWidth × kPageHeight (toolsets/ToolTable.h), six icons wide.
static_assert(kPageWidth == kSetSize * kIconWidth);
// The two icon rows, normal and selected, take 2 × 40 = 80 pixel rows, so the title starts at row
// 80 and its 11 rows end the page at 91. A change to the icon height has to move this too.
constexpr int kTitleTop = 80;
constexpr int kTitleHeight = 11;
constexpr int kSheetColumns = 8;

// Gives QPainter an image to draw from. Format_RGB32 expects 0xFF in the top byte of a pixel, so
// the OR below forces it whatever the surface holds there.
QImage ToImage(const plm::Surface& s) {
    QImage image(s.Width(), s.Height(), QImage::Format_RGB32);
    for (int y = 0; y < s.Height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < s.Width(); ++x) row[x] = 0xFF000000u | s.Pixel(x, y);
    }
    return image;
}

plm::Surface ToSurface(const QImage& image) {
    // The row cast below relies on 32-bit pixels, so another format has to be converted before it
    // is read.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    plm::Surface s(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) s.SetPixel(x, y, row[x]);
    }
    return s;
}

// The palette's window font, then the Japanese Gothic installed with the program.
QFont TitleFont() {
    QFont f;
    f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                   QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP")});
    // A pixel size, unlike a point size, does not vary with the screen's resolution, so the text
    // keeps its proportion to the 11-pixel strip.
    f.setPixelSize(kTitleHeight);
    f.setBold(true);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Paints one icon into column cell, in the upper row or, when selected, the lower. It leaves the
// painter in Plus mode, so whatever is drawn next must set its own composition mode.
void DrawIcon(QPainter& p, const QImage& pattern, int cell, bool selected) {
    const QRect r(kIconWidth * cell, kIconHeight * (selected ? 1 : 0), kIconWidth, kIconHeight);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, selected ? QColor(120, 70, 150) : QColor(30, 24, 60));
    g.setColorAt(1.0, selected ? QColor(70, 40, 110) : QColor(14, 10, 32));
    // The previous icon left Plus set; in that mode the background would be added to the page
    // instead of covering it.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(r, g);
    if (selected) {
        p.setPen(QPen(QColor(255, 170, 215), 1));
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline drawn with drawRect reaches one pixel past the rectangle's width and
        // height, so it is shrunk by one to stay inside the cell.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    // The pattern as the program stamps it: added like light.
    const QImage icon = pattern.scaled(kIconWidth - 4, kIconHeight - 2, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    // Centres the icon, whose room is 38 × 38. A square pattern lands 2 pixels from the left and 1
    // from the top, covering rows 1 to 38 of 40, so it stays clear of the selected outline.
    p.drawImage(r.left() + (kIconWidth - icon.width()) / 2,
                r.top() + (kIconHeight - icon.height()) / 2, icon);
}


std::string SizeText(const plm::Surface& s) {
    return std::to_string(s.Width()) + "x" + std::to_string(s.Height());
}

}  // namespace

plm::Surface PatternPixels(const QImage& picture, int w, int h) {
    QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Scaled premultiplied, so transparent pixels lend nothing of their colour to the edges.
    if (image.size() != QSize(w, h)) {
        // Pictures from ReadPluginSource already have the pattern size and skip this step; it
        // serves callers that pass others. The proportions are not kept: the picture is stretched
        // to exactly w × h.
        image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    plm::Surface s(w, h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // A premultiplied pixel already holds the product: pure red at opacity 128 of 255 is
        // stored with red 128, and a fully transparent pixel with 0 in all its colours.
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, row[x]);  // colour × opacity
    }
    return s;
}

// Tiles the patterns in the order ReadTool stored them. For an animated tool that order is frame
// by frame within a variant, so each row of eight is one variant, and the subtractive frames of
// variant 8, if present, form a ninth row.
plm::Surface MakeSheet(const SourceTool& tool, int patternWidth, int patternHeight) {
    const int count = static_cast<int>(tool.patterns.size());
    // Rounds up so that a partly filled last row still gets its space: 8 patterns give 1 row, 72
    // give 9, and 9 would give 2.
    const int rows = (count + kSheetColumns - 1) / kSheetColumns;
    plm::Surface sheet(kSheetColumns * patternWidth, rows * patternHeight);
    for (int k = 0; k < count; ++k) {
        const plm::Surface pattern =
            PatternPixels(tool.patterns[static_cast<std::size_t>(k)], patternWidth, patternHeight);
        // The modulo picks the column and the division the row, both before the multiplication.
        // With 200 × 200 patterns, k = 10 is column 2 of row 1 and goes to (400, 200).
        plm::CopySurface(sheet, k % kSheetColumns * patternWidth, k / kSheetColumns * patternHeight,
                         pattern);
    }
    return sheet;
}

plm::Surface MakePage(const PluginSource& source) {
    QImage page(kPageWidth, kPageHeight, QImage::Format_RGB32);
    page.fill(Qt::black);
    QPainter p(&page);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < kSetSize; ++i) {
        const SourceTool& tool = source.tools[static_cast<std::size_t>(i)];
        // Frames are stored variant by variant, so index 4 is the fifth frame of variant 1. An
        // animated tool must therefore bring at least five patterns, any other at least one;
        // ReadTool supplies 64 and 8 or more.
        const QImage pattern = ToImage(PatternPixels(tool.patterns[tool.animated ? 4 : 0],
                                                     source.patternWidth, source.patternHeight));
        DrawIcon(p, pattern, i, false);
        DrawIcon(p, pattern, i, true);
    }
    // DrawIcon left Plus set; the title's letters must cover the strip, not be added to it.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect strip(0, kTitleTop, kPageWidth, kTitleHeight);
    QLinearGradient g(strip.topLeft(), strip.topRight());
    g.setColorAt(0.0, QColor(24, 18, 50));
    g.setColorAt(0.5, QColor(60, 40, 100));
    g.setColorAt(1.0, QColor(24, 18, 50));
    p.fillRect(strip, g);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(TitleFont());
    p.setPen(QColor(255, 232, 246));
    // Nothing may be painted outside the strip: a glyph taller than 11 pixels would otherwise run
    // into the selected icons above.
    p.setClipRect(strip);
    p.drawText(strip, Qt::AlignCenter, source.title);
    // Painting has to be finished before the image is read.
    p.end();
    return ToSurface(page);
}

std::vector<QString> TitleWarnings(const QString& title) {
    std::vector<QString> warnings;
    const QFont font = TitleFont();
    // Measured in the same font MakePage draws with, so the two must go on sharing TitleFont. A
    // title of exactly 252 pixels still fits and gives no warning.
    const int width = QFontMetrics(font).horizontalAdvance(title);
    if (width > kPageWidth) {
        warnings.push_back(
            QCoreApplication::translate(
                "PluginMaker",
                "題名「%1」は幅 %2 ピクセルで、題名の帯（幅 %3 ピクセル）に収まりません。"
                "はみ出た部分は描かれません")
                .arg(title)
                .arg(width)
                .arg(kPageWidth));
    }
    // Looks at the single font Qt resolves the request to, not at fallback fonts it may borrow
    // glyphs from while drawing. Without a valid font there is nothing to test and the check is
    // skipped.
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid()) {
        QString missing;
        // Goes by code points, so a character stored as a surrogate pair is tested and listed as
        // one. A missing character is listed as often as it occurs.
        for (const char32_t c : title.toUcs4()) {
            if (!QChar::isSpace(c) && !raw.supportsCharacter(c)) missing += QString::fromUcs4(&c, 1);
        }
        if (!missing.isEmpty()) {
            warnings.push_back(
                QCoreApplication::translate(
                    "PluginMaker",
                    "題名「%1」には日本語ゴシック体（%2）で描けない文字があります: %3")
                    .arg(title, raw.familyName(), missing));
        }
    }
    return warnings;
}

std::string PluginBaseName(const std::string& sourceFolder) {
    std::error_code ec;
    // Resolves "." and ".." and links, so running the maker on "." still yields the folder's real
    // name. If that fails, the path is used as typed.
    fs::path path = fs::weakly_canonical(fs::path(sourceFolder), ec);
    if (ec) path = fs::path(sourceFolder);
    std::string name = path.filename().string();
    // A path ending in a slash has an empty last component: "a/stars/" gets its name from the
    // parent path, "stars". The root folder stays empty, which RunPluginMaker refuses.
    if (name.empty()) name = path.parent_path().filename().string();
    for (char& c : name) {
        // Works on bytes: the unsigned value keeps those of 0x80 and above, such as the parts of a
        // UTF-8 character, from counting as control characters. "my set;1" becomes "my_set_1".
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || std::string_view("/\\ \"'=;[]").find(c) != std::string_view::npos) {
            c = '_';
        }
    }
    if (name == "." || name == "..") name.clear();
    return name;
}

namespace {

// A translated text with %1, %2 filled from bytes as given (paths, whatever their encoding).
std::string Text(const QString& translated, std::initializer_list<std::string> args = {}) {
    return plm::FillText(translated.toStdString(), args);
}

// The paths given (the source folder, and the plug-in folder if given) and --force; no paths
// when the arguments are not understood.
std::vector<std::string> MakerPaths(const std::vector<std::string>& args, bool& force) {
    // Returning no paths makes the caller print the usage, so an unknown option or a third path
    // has the same effect as no arguments. --force may stand anywhere among the paths.
    force = false;
    std::vector<std::string> paths;
    for (const std::string& a : args) {
        if (a == "--force") {
            force = true;
        } else if (a.rfind("--", 0) == 0 || paths.size() == 2) {
            return {};
        } else {
            paths.push_back(a);
        }
    }
    return paths;
}

// The files, in the order they are put in place: the description last, so that the set
// appears only once its bitmaps are there.
std::vector<std::string> SetFileNames(const std::string& base) {
    // AddSetFiles depends on these positions: the page at 0, tool i at i and the description at
    // the end. For base "stars" they are "stars-page.dat", "stars-tool1.dat" to "stars-tool6.dat",
    // and "stars.plp".
    std::vector<std::string> names = {base + "-page.dat"};
    for (int i = 1; i <= kSetSize; ++i) names.push_back(base + "-tool" + std::to_string(i) + ".dat");
    names.push_back(base + ".plp");
    return names;
}

// Adds the page, the six sheets and the description to writer; returns what is reported once
// the set is in place.
std::vector<std::string> AddSetFiles(SetWriter& writer, const fs::path& dir,
                                     const std::vector<std::string>& names,
                                     const std::string& base, const PluginSource& source) {
    std::vector<std::string> written;
    const auto add = [&](const std::string& name, const plm::Surface& picture) {
        writer.Add(name, plm::EncodeBitmap(picture));
        written.push_back((dir / name).string() + " (" + SizeText(picture) + ")");
    };
    plm::IniFile description;
    const std::string section = "PLMPLUGIN";
    add(names[0], MakePage(source));
    description.WriteString(section, "D0", base + "-page");
    for (int i = 0; i < kSetSize; ++i) {
        const SourceTool& tool = source.tools[static_cast<std::size_t>(i)];
        const std::string& name = names[static_cast<std::size_t>(i) + 1];
        add(name, MakeSheet(tool, source.patternWidth, source.patternHeight));
        const std::string n = std::to_string(i + 1);
        // The description names bitmaps without their extension, so the four characters of ".dat"
        // are cut: "stars-tool1.dat" is written as "stars-tool1". A longer or shorter extension in
        // SetFileNames would need this changed.
        description.WriteString(section, "D" + n, name.substr(0, name.size() - 4));
        description.WriteInteger(section, "T" + n, tool.subtractive ? 1 : 0);
        description.WriteInteger(section, "M" + n, tool.animated ? 1 : 0);
        description.WriteInteger(section, "W" + n, source.patternWidth);
        description.WriteInteger(section, "H" + n, source.patternHeight);
    }
    const std::string text = description.Serialize();
    writer.Add(names.back(), std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    written.push_back((dir / names.back()).string());
    return written;
}

}  // namespace

int RunPluginMaker(const std::vector<std::string>& args,
                   const std::vector<PluginFolder>& startupFolders, std::ostream& out,
                   std::ostream& err) {
    // Held until the function returns, so it covers the reading, the drawing and the check, and
    // each return path restores the previous handler.
    const QuietQtMessages quiet;
    bool force = false;
    const std::vector<std::string> paths = MakerPaths(args, force);
    // With one path the output is taken from startupFolders.back(), which needs a non-empty list;
    // hence the second condition.
    if (paths.empty() || (paths.size() == 1 && startupFolders.empty())) {
        err << Text(QCoreApplication::translate("PluginMaker",
                                                "使い方: porumera --make-plugin 元のフォルダー "
                                                "[プラグインのフォルダー] [--force]"))
            << "\n";
        return kMakerFailed;
    }
    const std::string output = paths.size() == 2 ? paths[1] : startupFolders.back().Path;

    PluginSource source;
    try {
        // The source is read completely before the output folder is created, so a bad picture or
        // title leaves nothing behind on disk.
        source = ReadPluginSource(paths[0]);
    } catch (const SourceError& e) {
        err << Text(QCoreApplication::translate("PluginMaker", "プラグインを作れません: %1"),
                    {e.what()})
            << "\n";
        return kMakerFailed;
    }
    const std::string base = PluginBaseName(paths[0]);
    if (base.empty()) {
        err << Text(QCoreApplication::translate(
                   "PluginMaker",
                   "プラグインを作れません: 元のフォルダーの名前からファイル名を決められません"))
            << "\n";
        return kMakerFailed;
    }

    for (const QString& warning : TitleWarnings(source.title)) {
        err << Text(QCoreApplication::translate("PluginMaker", "警告: %1"), {warning.toStdString()})
            << "\n";
    }

    const fs::path dir(output);
    const std::vector<std::string> names = SetFileNames(base);
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The outcome is judged by whether the folder is there now, not by the error of the call
    // above. A plain file of that name fails here.
    if (!fs::is_directory(dir, ec)) {
        err << Text(QCoreApplication::translate(
                        "PluginMaker", "プラグインを作れません: フォルダー %1 を作れません"),
                    {output})
            << "\n";
        return kMakerFailed;
    }

    std::vector<std::string> written;
    try {
        SetWriter writer(output, force);
        // Links, dangling or not, count: the maker never writes through one.
        const std::vector<std::string> inTheWay = writer.Present(names);
        // Without --force a single existing name stops the run before any file is handed to the
        // writer, and all the names found are listed at once.
        if (!inTheWay.empty() && !force) {
            err << Text(QCoreApplication::translate(
                            "PluginMaker",
                            "プラグインを作れません: %1 "
                            "に同じ名前のファイルがあります（上書きするには --force）:"),
                        {output});
            for (const std::string& n : inTheWay) err << " " << n;
            err << "\n";
            return kMakerFailed;
        }
        written = AddSetFiles(writer, dir, names, base, source);
        writer.Commit();
    } catch (const plm::PlatformError& e) {
        err << Text(QCoreApplication::translate("PluginMaker", "プラグインを書き出せません: %1"),
                    {e.what()})
            << "\n"
            << Text(QCoreApplication::translate(
                   "PluginMaker",
                   "（書きかけのファイルは消しました。フォルダーにあったファイルはそのままです）"))
            << "\n";
        return kMakerFailed;
    }
    // Reported only after Commit has returned, so a failed run never claims to have written a
    // file.
    for (const std::string& w : written) {
        out << Text(QCoreApplication::translate("PluginMaker", "書き出しました: %1"), {w}) << "\n";
    }
    out << "\n";
    // What start-up will make of it, in the checker's words.
    if (paths.size() == 2) return RunPluginCheck(std::vector<PluginFolder>{{output, false}}, out);
    return RunPluginCheck(startupFolders, out);
}
