#include "pluginmaker/PluginSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QScopeGuard>

#include <optional>

#include "platform/Errors.h"
#include "platform/SystemMemory.h"
#include "pluginmaker/PngReduce.h"

namespace {

// Paths in messages are relative to the source folder, as the author sees them.
struct Folder {
    QDir root;
    int patternWidth = kDefaultPatternSide;
    int patternHeight = kDefaultPatternSide;
    uint64_t budget = 0;
    QString Abs(const QString& rel) const { return root.filePath(rel); }
    bool IsFile(const QString& rel) const { return QFileInfo(Abs(rel)).isFile(); }
    bool IsDir(const QString& rel) const { return QFileInfo(Abs(rel)).isDir(); }
};

[[noreturn]] void Fail(const QString& text) { throw SourceError(text.toStdString()); }

// Why Qt's reader failed, in Japanese: its own texts are English. (Its allocation limit is
// not among the reasons: the memory budget stands in for it while the source is read.)
QString ReaderFailure(const QImageReader& reader, const QString& path) {
    switch (reader.error()) {
        case QImageReader::FileNotFoundError:
            return QCoreApplication::translate("PluginSource", "ファイルがありません");
        case QImageReader::DeviceError:
            return QCoreApplication::translate("PluginSource", "ファイルを読み込めません");
        case QImageReader::UnsupportedFormatError:
            return QCoreApplication::translate("PluginSource", "PNG 画像ではありません");
        default:
            break;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("PluginSource", "ファイルを読み込めません");
    if (file.read(8) != QByteArrayLiteral("\x89PNG\r\n\x1a\n")) {
        return QCoreApplication::translate("PluginSource", "PNG 画像ではありません");
    }
    return QCoreApplication::translate("PluginSource", "画像のデータが壊れています");
}

// Reading row by row holds little memory but still decodes every pixel: a file claiming more
// than this (a 32768 × 32768 picture; some ten seconds of decoding here) is refused at once.
constexpr uint64_t kMaxReducedPixels = uint64_t{1} << 30;

QString Megabytes(uint64_t bytes) { return QString::number((bytes + (1u << 20) - 1) >> 20); }

// What reading the picture takes: the decoded picture, and the 32-bit premultiplied copy
// when the decoded format cannot be converted in place.
uint64_t DecodeBytes(const QSize& size, QImage::Format format) {
    const uint64_t pixels = static_cast<uint64_t>(size.width()) * static_cast<uint64_t>(size.height());
    const int bits = format == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(format).bitsPerPixel();
    const bool inPlace = format == QImage::Format_ARGB32 || format == QImage::Format_RGB32 ||
                         format == QImage::Format_ARGB32_Premultiplied;
    return pixels * static_cast<uint64_t>((bits + 7) / 8) + (inPlace ? 0 : pixels * 4);
}

// One picture as a pattern: decoded, its colours multiplied by its opacity, scaled smoothly
// to the pattern size (premultiplied, so transparent pixels lend nothing of their colour to
// the edges); the picture itself is dropped before the next is read. Qt's own allocation
// limit (128 MB) is replaced by the memory budget, checked here from the header: a picture
// over it is reduced while libpng reads it (Qt's own reduced reading averages colours without
// their opacity, so transparent pixels would tint the edges), or refused when interlaced.
QImage ReadPattern(const Folder& f, const QString& rel) {
    QImageReader reader(f.Abs(rel), "png");
    const QSize size = reader.size();
    const auto unreadable = [&](const QString& reason) {
        Fail(QCoreApplication::translate("PluginSource", "%1 を PNG 画像として読めません（%2）")
                 .arg(rel, reason));
    };
    const auto reason = [&] { return ReaderFailure(reader, f.Abs(rel)); };
    if (!size.isValid() || size.isEmpty()) unreadable(reason());
    const uint64_t need = DecodeBytes(size, reader.imageFormat());
    const uint64_t pixels = static_cast<uint64_t>(size.width()) * static_cast<uint64_t>(size.height());
    if (need > f.budget && pixels > kMaxReducedPixels) {
        Fail(QCoreApplication::translate(
                 "PluginSource",
                 "%1 は大きすぎて読めません: %2×%3 画素です（読めるのは %4 画素まで）")
                 .arg(rel)
                 .arg(size.width())
                 .arg(size.height())
                 .arg(kMaxReducedPixels));
    }
    QImage image;
    if (need > f.budget) {
        // Too large to decode whole: reduced while it is read, where the file allows.
        try {
            image = ReducePngWhileReading(QFile::encodeName(f.Abs(rel)).toStdString(), f.patternWidth,
                                          f.patternHeight, f.budget);
        } catch (const plm::DecodeError&) {
            unreadable(QCoreApplication::translate("PluginSource", "画像のデータが壊れています"));
        }
    }
    if (need > f.budget && image.isNull()) {
        Fail(QCoreApplication::translate(
                 "PluginSource",
                 "%1 は大きすぎて読めません: %2×%3 画素で、読むには %4 MB のメモリが要ります"
                 "（使えるのは %5 MB まで）")
                 .arg(rel)
                 .arg(size.width())
                 .arg(size.height())
                 .arg(Megabytes(need))
                 .arg(f.budget >> 20));
    }
    if (image.isNull()) {
        image = reader.read();
        if (image.isNull()) unreadable(reason());
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    if (image.size() != QSize(f.patternWidth, f.patternHeight)) {
        image = image.scaled(f.patternWidth, f.patternHeight, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
    return image;
}

static_assert(kFrames == kVariants);  // eight of each, numbered alike

// dir/<stem>1.png … <stem>8.png, the first needed; a missing one repeats the first (variants)
// or the one before it (frames).
std::vector<QImage> ReadNumbered(const Folder& f, const QString& dir, const QString& stem,
                                 bool repeatFirst) {
    const QString first = dir + QStringLiteral("/%1%2.png").arg(stem).arg(1);
    if (!f.IsFile(first))
        Fail(QCoreApplication::translate("PluginSource", "%1 がありません").arg(first));
    std::vector<QImage> out;
    for (int i = 1; i <= kVariants; ++i) {
        const QString rel = dir + QStringLiteral("/%1%2.png").arg(stem).arg(i);
        out.push_back(f.IsFile(rel) ? ReadPattern(f, rel) : repeatFirst ? out.front() : out.back());
    }
    return out;
}
std::vector<QImage> ReadVariants(const Folder& f, const QString& dir) {
    return ReadNumbered(f, dir, QStringLiteral("variant"), true);
}
std::vector<QImage> ReadFrames(const Folder& f, const QString& dir) {
    return ReadNumbered(f, dir, QStringLiteral("frame"), false);
}

// Whether the folder holds variant folders (animated) or variant pictures (single frame).
std::optional<bool> AnimatedLayout(const Folder& f, const QString& dir) {
    bool files = false, folders = false;
    for (int v = 1; v <= kVariants; ++v) {
        files = files || f.IsFile(dir + QStringLiteral("/variant%1.png").arg(v));
        folders = folders || f.IsDir(dir + QStringLiteral("/variant%1").arg(v));
    }
    if (files && folders) {
        Fail(QCoreApplication::translate(
                 "PluginSource", "%1 に variantN.png と variantN フォルダーが混在しています")
                 .arg(dir));
    }
    if (!files && !folders) return std::nullopt;
    return folders;
}

SourceTool ReadTool(const Folder& f, int index) {
    const QString dir = QStringLiteral("tool%1").arg(index);
    if (!f.IsDir(dir))
        Fail(QCoreApplication::translate("PluginSource", "%1 フォルダーがありません").arg(dir));
    const std::optional<bool> animated = AnimatedLayout(f, dir);
    if (!animated) {
        Fail(QCoreApplication::translate(
                 "PluginSource",
                 "%1 に variant1.png（一コマのツール）も variant1 フォルダー（動くツール）も"
                 "ありません")
                 .arg(dir));
    }
    SourceTool tool;
    tool.animated = *animated;
    if (tool.animated) {
        std::vector<std::vector<QImage>> variants;
        if (!f.IsDir(dir + QStringLiteral("/variant1"))) {
            Fail(QCoreApplication::translate("PluginSource", "%1/variant1 フォルダーがありません")
                     .arg(dir));
        }
        for (int v = 1; v <= kVariants; ++v) {
            const QString vdir = dir + QStringLiteral("/variant%1").arg(v);
            variants.push_back(f.IsDir(vdir) ? ReadFrames(f, vdir) : variants.front());
        }
        for (const auto& frames : variants) tool.patterns.insert(tool.patterns.end(), frames.begin(), frames.end());
    } else {
        tool.patterns = ReadVariants(f, dir);
    }

    const QString sub = dir + QStringLiteral("/subtractive");
    if (!f.IsDir(sub)) return tool;
    tool.subtractive = true;
    if (!tool.animated) {
        if (AnimatedLayout(f, sub).value_or(false)) {
            Fail(QCoreApplication::translate(
                     "PluginSource",
                     "%1 は一コマのツールなので、variant1.png … variant8.png を置いてください")
                     .arg(sub));
        }
        const std::vector<QImage> masks = ReadVariants(f, sub);
        tool.patterns.insert(tool.patterns.end(), masks.begin(), masks.end());
        return tool;
    }
    // An animated tool's variant v takes its subtractive frames from variant v + 1's additive
    // ones; only variant 8 has frames of its own there.
    for (int v = 1; v < kVariants; ++v) {
        if (f.IsDir(sub + QStringLiteral("/variant%1").arg(v)) ||
            f.IsFile(sub + QStringLiteral("/variant%1.png").arg(v))) {
            Fail(QCoreApplication::translate(
                     "PluginSource",
                     "%1: 動くツールの減算パターンは variant8 だけを置けます"
                     "（バリエーション N の減算にはバリエーション N+1 のコマが使われます）")
                     .arg(sub));
        }
    }
    const QString last = sub + QStringLiteral("/variant8");
    if (!f.IsDir(last))
        Fail(QCoreApplication::translate("PluginSource", "%1 フォルダーがありません").arg(last));
    const std::vector<QImage> frames = ReadFrames(f, last);
    tool.patterns.insert(tool.patterns.end(), frames.begin(), frames.end());
    return tool;
}

QByteArray ReadSmallFile(const Folder& f, const QString& rel) {
    QFile file(f.Abs(rel));
    if (!file.open(QIODevice::ReadOnly))
        Fail(QCoreApplication::translate("PluginSource", "%1 を読めません").arg(rel));
    return file.read(4096);
}

}  // namespace

PluginSource ReadPluginSource(const std::string& folder) {
    return ReadPluginSource(folder, plm::AvailableMemory() / 2);
}

PluginSource ReadPluginSource(const std::string& folder, uint64_t memoryBudget) {
    Folder f{QDir(QFile::decodeName(folder.c_str()))};
    f.budget = memoryBudget;
    if (!QFileInfo(f.root.path()).isDir()) {
        Fail(QCoreApplication::translate("PluginSource", "元のフォルダー %1 がありません")
                 .arg(f.root.path()));
    }
    PluginSource source;
    if (!f.IsFile(QStringLiteral("title.txt")))
        Fail(QCoreApplication::translate("PluginSource", "title.txt がありません"));
    QString title = QString::fromUtf8(ReadSmallFile(f, QStringLiteral("title.txt")));
    if (title.startsWith(QChar(0xFEFF))) title.remove(0, 1);  // a byte order mark
    source.title = title.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (source.title.isEmpty())
        Fail(QCoreApplication::translate("PluginSource", "title.txt の題名（最初の行）が空です"));

    if (f.IsFile(QStringLiteral("size.txt"))) {
        const QString text = QString::fromUtf8(ReadSmallFile(f, QStringLiteral("size.txt"))).trimmed();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^(\\d{1,4})\\s*[ x×,]\\s*(\\d{1,4})$")).match(text);
        const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
        const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
        if (w < kMinPatternSide || w > kMaxPatternSide || h < kMinPatternSide || h > kMaxPatternSide) {
            Fail(QCoreApplication::translate(
                     "PluginSource",
                     "size.txt には模様の幅と高さを「200 200」のように書いてください（%1〜%2）")
                     .arg(kMinPatternSide)
                     .arg(kMaxPatternSide));
        }
        source.patternWidth = w;
        source.patternHeight = h;
    }
    f.patternWidth = source.patternWidth;
    f.patternHeight = source.patternHeight;
    // Our budget stands in for Qt's fixed limit, for the whole read.
    const int qtLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(0);
    const auto restore = qScopeGuard([qtLimit] { QImageReader::setAllocationLimit(qtLimit); });
    for (int i = 0; i < kSetSize; ++i) source.tools[static_cast<std::size_t>(i)] = ReadTool(f, i + 1);
    return source;
}
