/*
 * Builds colours, glows, blurs and pixel conversions from QPainter calls and raw 32-bit rows.
 * Light is additive: Glow and AddLayer switch the painter to Plus and then restore its state, and
 * Sparkle stacks two glows and two rays in the same way. Blurred copies an image into a plain
 * pixel buffer, runs box passes over it and writes the result back. Code that touches rows
 * directly treats a pixel as one uint32_t, so it needs a 32-bit image format.
 */
#include "data/ArtCommon.h"

#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <vector>

namespace art {

const std::array<Scheme, 8>& Schemes() {
    static const std::array<Scheme, 8> schemes{{
        {QColor(255, 250, 215), QColor(255, 196, 48), QColor(255, 120, 40)},
        {QColor(255, 235, 245), QColor(255, 120, 184), QColor(255, 70, 140)},
        {QColor(230, 248, 255), QColor(80, 196, 255), QColor(90, 120, 255)},
        {QColor(235, 255, 238), QColor(70, 238, 150), QColor(40, 210, 220)},
        {QColor(246, 232, 255), QColor(176, 120, 255), QColor(255, 110, 230)},
        {QColor(255, 244, 214), QColor(255, 92, 56), QColor(255, 190, 40)},
        {QColor(255, 255, 255), QColor(255, 255, 255), QColor(255, 255, 255), true},
        {QColor(255, 255, 255), QColor(206, 222, 255), QColor(255, 240, 250)},
    }};
    return schemes;
}

QColor ElementColour(const Scheme& s, double hue) {
    if (!s.rainbow) return s.main;
    // Only the fractional part counts, so a hue may run past either end of the range: 1.25 becomes
    // 0.25 and -0.25 becomes 0.75.
    double h = hue - std::floor(hue);
    return QColor::fromHsvF(static_cast<float>(h), 0.62f, 1.0f);
}

QColor Mix(const QColor& a, const QColor& b, double t) {
    // Rounds to the nearest step: from 100 to 255 at t = 0.4 gives 162. t is not clamped, so it
    // must stay within 0..1 to keep the channels within 0..255.
    auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()),
                  m(a.alpha(), b.alpha()));
}

QColor WithAlpha(QColor c, double alpha) {
    // Replaces the colour's own alpha instead of scaling it.
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QImage BlackImage(int width, int height) {
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0, 0, 0));
    return img;
}

QImage ClearImage(int width, int height) {
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

namespace {

// One box pass along rows (stride 1) or columns (stride width), channels kept premultiplied.
void BoxPass(std::vector<uint32_t>& px, int w, int h, int r, bool horizontal) {
    const int len = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    std::vector<uint32_t> line(static_cast<size_t>(len));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uint32_t& {
            return horizontal ? px[static_cast<size_t>(l) * w + i]
                              : px[static_cast<size_t>(i) * w + l];
        };
        // The pass writes its results over px, so it reads from this copy; otherwise the sums
        // would take in pixels already blurred.
        for (int i = 0; i < len; ++i) line[static_cast<size_t>(i)] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            // Pixels beyond the ends add nothing, yet the divisor stays the same, so the picture
            // fades towards its edges.
            if (i < 0 || i >= len) return;
            uint32_t v = line[static_cast<size_t>(i)];
            for (int c = 0; c < 4; ++c) sum[c] += sign * static_cast<int>((v >> (8 * c)) & 255);
        };
        // Loads the window for pixel 0 except its right end, which the loop below adds: with r =
        // 2, pixels 0 and 1 here, then pixel 2.
        for (int i = -r; i < r; ++i) add(i, 1);
        const int n = 2 * r + 1;
        for (int i = 0; i < len; ++i) {
            add(i + r, 1);
            uint32_t v = 0;
            // Adding n / 2 rounds to nearest: with n = 5 a sum of 13 gives 3, not 2.
            for (int c = 0; c < 4; ++c) v |= static_cast<uint32_t>((sum[c] + n / 2) / n) << (8 * c);
            at(i) = v;
            add(i - r, -1);
        }
    }
}

}  // namespace

QImage Blurred(const QImage& src, int radius) {
    QImage img = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width();
    const int h = img.height();
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        std::copy(row, row + w, px.begin() + static_cast<ptrdiff_t>(y) * w);
    }
    // Three passes at half the radius reach about one and a half times the radius: 10 gives r = 5
    // and a reach of 15. The minimum of 1 means that even radius 0 blurs a little.
    const int r = std::max(1, radius / 2);
    for (int k = 0; k < 3; ++k) {
        BoxPass(px, w, h, r, true);
        BoxPass(px, w, h, r, false);
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        std::copy(px.begin() + static_cast<ptrdiff_t>(y) * w,
                  px.begin() + static_cast<ptrdiff_t>(y + 1) * w, row);
    }
    return img;
}

void AddLayer(QPainter& p, const QImage& layer, QPointF at, double strength) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.setOpacity(std::clamp(strength, 0.0, 1.0));
    p.drawImage(at, layer);
    p.restore();
}

void Glow(QPainter& p, QPointF c, double r, const QColor& colour, double strength) {
    if (r <= 0.5 || strength <= 0.0) return;
    QRadialGradient g(c, r);
    const double k = std::clamp(strength, 0.0, 1.0);
    // The stops fall steeply near the centre and then trail off: at strength 0.5 the alphas are
    // 0.5, 0.31, 0.11, 0.03 and 0.
    g.setColorAt(0.0, WithAlpha(colour, k));
    g.setColorAt(0.15, WithAlpha(colour, k * 0.62));
    g.setColorAt(0.4, WithAlpha(colour, k * 0.22));
    g.setColorAt(0.7, WithAlpha(colour, k * 0.06));
    g.setColorAt(1.0, WithAlpha(colour, 0.0));
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.restore();
}

void Sparkle(QPainter& p, QPointF c, double size, const QColor& colour, double strength,
             double angle) {
    if (size <= 0.5 || strength <= 0.0) return;
    // Drawn before the painter is moved, because c is in the caller's coordinates; the closing
    // glow waits for restore for the same reason.
    Glow(p, c, size * 0.9, colour, strength * 0.8);
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.translate(c);
    p.rotate(angle);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 2; ++k) {
        const double len = k == 0 ? size : size * 0.8;
        // The constant 0.6 keeps small rays visible: size 5 gives 1.025. The curve reaches half
        // its control point's offset, so that ray is about one pixel thick in the middle.
        const double wid = size * 0.085 + 0.6;
        QPainterPath ray;
        ray.moveTo(-len, 0);
        ray.quadTo(0, -wid, len, 0);
        ray.quadTo(0, wid, -len, 0);
        QRadialGradient g(QPointF(0, 0), len);
        g.setColorAt(0.0, WithAlpha(QColor(255, 255, 255), strength));
        g.setColorAt(0.35, WithAlpha(Mix(colour, QColor(255, 255, 255), 0.4), strength * 0.8));
        g.setColorAt(1.0, WithAlpha(colour, 0.0));
        p.setBrush(g);
        p.drawPath(ray);
        p.rotate(90);
    }
    p.restore();
    Glow(p, c, size * 0.22, QColor(255, 255, 255), strength);
}

QFont JapaneseFont(int pixelSize, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                   QStringLiteral("Noto Sans CJK JP")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void BlackenCellBorders(QImage& sheet, int cellWidth, int cellHeight, int margin) {
    const uint32_t black = 0xFF000000u;
    for (int y = 0; y < sheet.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(sheet.scanLine(y));
        // Works from the position within the cell, so both cell sizes must be above zero. With
        // cells 64 high and a margin of 2, rows 0, 1, 62 and 63 of each cell turn black.
        const int cy = y % cellHeight;
        const bool edgeRow = cy < margin || cy >= cellHeight - margin;
        for (int x = 0; x < sheet.width(); ++x) {
            const int cx = x % cellWidth;
            if (edgeRow || cx < margin || cx >= cellWidth - margin) row[x] = black;
        }
    }
}

plm::Surface ToSurface(const QImage& image) {
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    plm::Surface s(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        uint32_t* dst = s.Row(y);
        // RGB32 keeps 255 in its top byte, which the mask clears.
        for (int x = 0; x < img.width(); ++x) dst[x] = src[x] & 0x00FFFFFFu;
    }
    return s;
}

}  // namespace art
