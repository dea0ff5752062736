#pragma once
// Drawing helpers shared by the generators of the built-in art: a seeded random source that
// gives the same numbers everywhere, colour schemes, soft glows, and the conversion to the
// program's surfaces. Everything drawn here must come out the same on every run.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <array>
#include <cstdint>

#include "platform/Surface.h"

namespace art {

// xorshift32: fixed sequence for a seed, unlike the standard distributions.
class Rng {
public:
    explicit Rng(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) { Next(); }
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (Next() >> 8) / 16777216.0; }

private:
    uint32_t state_;
};

// Colours of one variant: a near-white core, the main colour and an accent. A rainbow scheme
// asks the drawing to vary the hue per element.
struct Scheme {
    QColor core;
    QColor main;
    QColor accent;
    bool rainbow = false;
};
// The eight variants share these schemes: gold, sakura, sky, mint, violet, flame, rainbow,
// silver.
const std::array<Scheme, 8>& Schemes();
// For rainbow schemes the element's own hue (0..1); otherwise the scheme's main colour.
QColor ElementColour(const Scheme& s, double hue);
QColor Mix(const QColor& a, const QColor& b, double t);
QColor WithAlpha(QColor c, double alpha);

constexpr double kPi = 3.14159265358979323846;

// The program's name as the pictures show it.
inline const QString kProgramTitle = QStringLiteral("ぽるめら");

// A black, opaque premultiplied image: additive drawing (CompositionMode_Plus) over it keeps
// the background black and saturates like light.
QImage BlackImage(int width, int height);
// A transparent image for layers that are blurred or composited later.
QImage ClearImage(int width, int height);
// Separable box blur repeated three times: close to a Gaussian of the given radius.
QImage Blurred(const QImage& src, int radius);
// Adds a layer onto dst at (x, y) with a strength 0..1.
void AddLayer(QPainter& p, const QImage& layer, QPointF at, double strength);

// A round glow fading to nothing at radius r, drawn additively.
void Glow(QPainter& p, QPointF c, double r, const QColor& colour, double strength);
// A four-pointed twinkle: glow, two tapering rays and a white centre.
void Sparkle(QPainter& p, QPointF c, double size, const QColor& colour, double strength,
             double angle = 0.0);

// The Japanese Gothic installed with the program's fonts.
QFont JapaneseFont(int pixelSize, bool bold = false);

// Every pixel of the outermost `margin` rows and columns of each cell × cell pattern black, so
// nothing of a pattern bleeds into its neighbour when drawn stretched.
void BlackenCellBorders(QImage& sheet, int cellWidth, int cellHeight, int margin);

// XRGB8888 with the top byte 0.
plm::Surface ToSurface(const QImage& image);

}  // namespace art
