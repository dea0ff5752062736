#include "pluginmaker/PluginSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <optional>

namespace {

// Paths in messages are relative to the source folder, as the author sees them.
struct Folder {
    QDir root;
    QString Abs(const QString& rel) const { return root.filePath(rel); }
    bool IsFile(const QString& rel) const { return QFileInfo(Abs(rel)).isFile(); }
    bool IsDir(const QString& rel) const { return QFileInfo(Abs(rel)).isDir(); }
};

[[noreturn]] void Fail(const QString& text) { throw SourceError(text.toStdString()); }

// Why Qt's reader failed, in Japanese: its own texts are English.
QString ReaderFailure(const QImageReader& reader, const QString& path) {
    switch (reader.error()) {
    case QImageReader::FileNotFoundError: return QStringLiteral("ファイルがありません");
    case QImageReader::DeviceError: return QStringLiteral("ファイルを読み込めません");
    case QImageReader::UnsupportedFormatError: return QStringLiteral("PNG 画像ではありません");
    default: break;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("ファイルを読み込めません");
    if (file.read(8) != QByteArrayLiteral("\x89PNG\r\n\x1a\n")) {
        return QStringLiteral("PNG 画像ではありません");
    }
    // Qt refuses a picture whose pixels would pass its allocation limit before reading them.
    const QSize size = reader.size();
    const int limitMb = QImageReader::allocationLimit();
    if (size.isValid() && limitMb > 0 &&
        qint64{size.width()} * size.height() * 4 > qint64{limitMb} << 20) {
        return QStringLiteral("%1×%2 画素は大きすぎます（読める上限は %3 MB）")
            .arg(size.width())
            .arg(size.height())
            .arg(limitMb);
    }
    return QStringLiteral("画像のデータが壊れています");
}

QImage ReadPng(const Folder& f, const QString& rel) {
    QImageReader reader(f.Abs(rel), "png");
    QImage image = reader.read();
    if (image.isNull()) {
        Fail(QStringLiteral("%1 を PNG 画像として読めません（%2）").arg(rel, ReaderFailure(reader, f.Abs(rel))));
    }
    return image;
}

static_assert(kFrames == kVariants);  // eight of each, numbered alike

// dir/<stem>1.png … <stem>8.png, the first needed; a missing one repeats the first (variants)
// or the one before it (frames).
std::vector<QImage> ReadNumbered(const Folder& f, const QString& dir, const QString& stem,
                                 bool repeatFirst) {
    const QString first = dir + QStringLiteral("/%1%2.png").arg(stem).arg(1);
    if (!f.IsFile(first)) Fail(QStringLiteral("%1 がありません").arg(first));
    std::vector<QImage> out;
    for (int i = 1; i <= kVariants; ++i) {
        const QString rel = dir + QStringLiteral("/%1%2.png").arg(stem).arg(i);
        out.push_back(f.IsFile(rel) ? ReadPng(f, rel) : repeatFirst ? out.front() : out.back());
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
        Fail(QStringLiteral("%1 に variantN.png と variantN フォルダーが混在しています").arg(dir));
    }
    if (!files && !folders) return std::nullopt;
    return folders;
}

SourceTool ReadTool(const Folder& f, int index) {
    const QString dir = QStringLiteral("tool%1").arg(index);
    if (!f.IsDir(dir)) Fail(QStringLiteral("%1 フォルダーがありません").arg(dir));
    const std::optional<bool> animated = AnimatedLayout(f, dir);
    if (!animated) {
        Fail(QStringLiteral("%1 に variant1.png（一コマのツール）も variant1 フォルダー（動くツール）も"
                            "ありません")
                 .arg(dir));
    }
    SourceTool tool;
    tool.animated = *animated;
    if (tool.animated) {
        std::vector<std::vector<QImage>> variants;
        if (!f.IsDir(dir + QStringLiteral("/variant1"))) {
            Fail(QStringLiteral("%1/variant1 フォルダーがありません").arg(dir));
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
            Fail(QStringLiteral("%1 は一コマのツールなので、variant1.png … variant8.png を置いてください")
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
            Fail(QStringLiteral("%1: 動くツールの減算パターンは variant8 だけを置けます"
                                "（バリエーション N の減算にはバリエーション N+1 のコマが使われます）")
                     .arg(sub));
        }
    }
    const QString last = sub + QStringLiteral("/variant8");
    if (!f.IsDir(last)) Fail(QStringLiteral("%1 フォルダーがありません").arg(last));
    const std::vector<QImage> frames = ReadFrames(f, last);
    tool.patterns.insert(tool.patterns.end(), frames.begin(), frames.end());
    return tool;
}

QByteArray ReadSmallFile(const Folder& f, const QString& rel) {
    QFile file(f.Abs(rel));
    if (!file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("%1 を読めません").arg(rel));
    return file.read(4096);
}

}  // namespace

PluginSource ReadPluginSource(const std::string& folder) {
    const Folder f{QDir(QFile::decodeName(folder.c_str()))};
    if (!QFileInfo(f.root.path()).isDir()) {
        Fail(QStringLiteral("元のフォルダー %1 がありません").arg(f.root.path()));
    }
    PluginSource source;
    if (!f.IsFile(QStringLiteral("title.txt"))) Fail(QStringLiteral("title.txt がありません"));
    QString title = QString::fromUtf8(ReadSmallFile(f, QStringLiteral("title.txt")));
    if (title.startsWith(QChar(0xFEFF))) title.remove(0, 1);  // a byte order mark
    source.title = title.section(QLatin1Char('\n'), 0, 0).trimmed();

    if (f.IsFile(QStringLiteral("size.txt"))) {
        const QString text = QString::fromUtf8(ReadSmallFile(f, QStringLiteral("size.txt"))).trimmed();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^(\\d{1,4})\\s*[ x×,]\\s*(\\d{1,4})$")).match(text);
        const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
        const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
        if (w < kMinPatternSide || w > kMaxPatternSide || h < kMinPatternSide || h > kMaxPatternSide) {
            Fail(QStringLiteral("size.txt には模様の幅と高さを「200 200」のように書いてください（%1〜%2）")
                     .arg(kMinPatternSide)
                     .arg(kMaxPatternSide));
        }
        source.patternWidth = w;
        source.patternHeight = h;
    }
    for (int i = 0; i < kSetSize; ++i) source.tools[static_cast<std::size_t>(i)] = ReadTool(f, i + 1);
    return source;
}
