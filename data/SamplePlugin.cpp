// The sample source folder of a plug-in set (the layout porumera --make-plugin reads), drawn
// from the built-in tools: PNG pictures with real transparency, as a drawing program saves
// them, and every kind of tool the layout allows.
#include "data/SamplePlugin.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "data/ToolArt.h"
#include "platform/AtomicFile.h"

namespace art {
namespace {

void WriteBytes(const QString& path, const QByteArray& bytes) {
    plm::WriteFileAtomically(QFile::encodeName(path).toStdString(),
                             std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                       static_cast<std::size_t>(bytes.size())));
}

// A pattern drawn as light on black, as a picture with transparency: the brightest channel is
// the opacity and the colour is divided by it, so premultiplying gives the pattern back.
QImage WithTransparency(const QImage& onBlack, QSize size) {
    const QImage small = onBlack.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    QImage out(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int r = qRed(in[x]), g = qGreen(in[x]), b = qBlue(in[x]);
            const int a = std::max({r, g, b});
            row[x] = a == 0 ? qRgba(0, 0, 0, 0)
                            : qRgba(r * 255 / a, g * 255 / a, b * 255 / a, a);
        }
    }
    return out;
}

void WritePng(const QString& path, const QImage& image) {
    QDir().mkpath(QFileInfo(path).path());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    WriteBytes(path, bytes);
}

struct Frames {
    const ToolArt* art;
    int firstVariant;  // 1..8
    int variants;      // variant folders or pictures written; the rest repeat variant 1
    int frames;        // frames written per variant (animated); the rest repeat the last
};

void WriteAnimated(const QString& dir, const Frames& f, QSize size) {
    for (int v = 0; v < f.variants; ++v) {
        for (int i = 0; i < f.frames; ++i) {
            WritePng(dir + QStringLiteral("/variant%1/frame%2.png").arg(f.firstVariant + v).arg(i + 1),
                     WithTransparency(RenderPattern(*f.art, f.firstVariant - 1 + v, i), size));
        }
    }
}

void WriteSingle(const QString& dir, const Frames& f, QSize size) {
    for (int v = 0; v < f.variants; ++v) {
        WritePng(dir + QStringLiteral("/variant%1.png").arg(f.firstVariant + v),
                 WithTransparency(RenderPattern(*f.art, f.firstVariant - 1 + v, 0), size));
    }
}

}  // namespace

void WriteSamplePluginSource(const std::string& folder) {
    const QString root = QFile::decodeName(folder.c_str());
    QDir(root).removeRecursively();  // nothing left over from an older sample
    QDir().mkpath(root);
    WriteBytes(root + "/title.txt", QStringLiteral("みほんセット\n").toUtf8());
    WriteBytes(root + "/size.txt", QByteArrayLiteral("64 64\n"));
    const auto& animated = BuiltinSets()[0].tools;
    const auto& single = BuiltinSets()[1].tools;
    const QSize square(96, 96);
    // 1: animated, every variant and frame.
    WriteAnimated(root + "/tool1", {&animated[0], 1, 8, 8}, square);
    // 2: animated, one variant of four frames (the rest repeat), subtractive frames for
    //    variant 8, the only ones an animated tool has of its own.
    WriteAnimated(root + "/tool2", {&animated[1], 1, 1, 4}, square);
    WriteAnimated(root + "/tool2/subtractive", {&animated[2], 8, 1, 8}, square);
    // 3: single frame, every variant.
    WriteSingle(root + "/tool3", {&single[0], 1, 8, 1}, square);
    // 4: single frame, one picture for every variant.
    WriteSingle(root + "/tool4", {&single[1], 1, 1, 1}, square);
    // 5: single frame with subtractive patterns.
    WriteSingle(root + "/tool5", {&single[2], 1, 8, 1}, square);
    WriteSingle(root + "/tool5/subtractive", {&single[3], 1, 8, 1}, square);
    // 6: single frame from pictures that are not square: scaled to the pattern all the same.
    WriteSingle(root + "/tool6", {&single[4], 1, 8, 1}, QSize(120, 80));
}

}  // namespace art
