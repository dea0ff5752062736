#include "data/WindowArt.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include "data/ArtCommon.h"
#include "data/ToolArt.h"

#ifndef PORUMERA_VERSION
#define PORUMERA_VERSION "0.1"
#endif

namespace art {

namespace {

const QColor kWhite(255, 255, 255);
const QString kTagline = QStringLiteral("ひかりのスタンプで あそぼう");

// A night sky fading to a warm horizon, with stars and a few of the program's own patterns.
void Sky(QPainter& p) {
    QLinearGradient g(0, 0, 0, kWindowHeight);
    g.setColorAt(0.0, QColor(16, 12, 48));
    g.setColorAt(0.55, QColor(52, 30, 100));
    g.setColorAt(1.0, QColor(150, 70, 130));
    p.fillRect(QRect(0, 0, kWindowWidth, kWindowHeight), g);
    Rng rng(42);
    for (int k = 0; k < 110; ++k) {
        const QPointF c(rng.Uniform(0, kWindowWidth), rng.Uniform(0, kWindowHeight * 0.8));
        Glow(p, c, rng.Uniform(1.0, 3.0), QColor(220, 215, 255), rng.Uniform(0.3, 0.9));
    }
    // Patterns of the built-in sets as decoration: (set, tool, variant, frame, x, y, size).
    struct Deco {
        int set, tool, variant, frame;
        double x, y, size;
    };
    static constexpr Deco kDecos[] = {
        {0, 0, 1, 6, -20, -30, 190}, {0, 0, 2, 5, 330, -40, 200}, {0, 0, 0, 7, 380, 90, 130},
        {0, 1, 7, 4, 150, 10, 90},   {0, 2, 4, 7, 20, 130, 120},  {1, 0, 0, 0, 260, 20, 60},
        {1, 1, 1, 0, 100, 170, 56},  {0, 4, 1, 6, 180, 150, 110},
    };
    for (const Deco& d : kDecos) {
        const ToolArt& tool =
            BuiltinSets()[static_cast<size_t>(d.set)].tools[static_cast<size_t>(d.tool)];
        const QImage img = RenderPattern(tool, d.variant, d.frame)
                               .scaled(static_cast<int>(d.size), static_cast<int>(d.size),
                                       Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        AddLayer(p, img, QPointF(d.x, d.y), 0.85);
    }
}

// The title in a rounded, gradient-filled Gothic with a white rim and a soft glow.
void Title(QPainter& p, QPointF baseline, int px) {
    QPainterPath text;
    text.addText(baseline, JapaneseFont(px, true), kProgramTitle);
    QImage halo = ClearImage(kWindowWidth, kWindowHeight);
    {
        QPainter hp(&halo);
        hp.setRenderHint(QPainter::Antialiasing);
        hp.setPen(QPen(QColor(255, 120, 200), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        hp.setBrush(QColor(255, 120, 200));
        hp.drawPath(text);
    }
    AddLayer(p, Blurred(halo, 18), QPointF(0, 0), 0.9);
    const QRectF box = text.boundingRect();
    p.setPen(QPen(kWhite, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(text);
    QLinearGradient g(box.topLeft(), box.topRight());
    // Hues that pass through pink and violet, never through grey.
    g.setColorAt(0.0, QColor(255, 90, 160));
    g.setColorAt(0.33, QColor(255, 170, 60));
    g.setColorAt(0.66, QColor(210, 110, 255));
    g.setColorAt(1.0, QColor(90, 170, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(text);
    // Gloss on the upper half of the letters.
    p.save();
    p.setClipPath(text);
    QLinearGradient gloss(box.topLeft(), box.bottomLeft());
    gloss.setColorAt(0.0, WithAlpha(kWhite, 0.6));
    gloss.setColorAt(0.5, WithAlpha(kWhite, 0.1));
    gloss.setColorAt(0.51, WithAlpha(kWhite, 0.0));
    p.fillRect(box, gloss);
    p.restore();
    Sparkle(p, box.topRight() + QPointF(-6, 10), 18, QColor(255, 230, 150), 1.0, 15);
    Sparkle(p, box.bottomLeft() + QPointF(8, -6), 12, QColor(180, 220, 255), 1.0);
}

void Subtitle(QPainter& p, QPointF at, const QString& text, const QColor& colour) {
    p.setFont(JapaneseFont(14, true));
    p.setPen(colour);
    p.drawText(at, text);
}

// Both pictures start from the sky; `draw` adds what is their own.
template <typename Draw>
QImage SkyPicture(Draw draw) {
    QImage img = BlackImage(kWindowWidth, kWindowHeight);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    Sky(p);
    draw(p);
    return img;
}

}  // namespace

QImage RenderSplash() {
    return SkyPicture([](QPainter& p) {
        Title(p, QPointF(92, 128), 84);
        Subtitle(p, QPointF(150, 170), kTagline, QColor(255, 236, 250));
        // A soft light band under the progress message.
        QRadialGradient band(QPointF(226, 224), 90);
        band.setColorAt(0.0, WithAlpha(kWhite, 0.35));
        band.setColorAt(1.0, WithAlpha(kWhite, 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(band);
        p.drawRect(QRectF(0, 180, kWindowWidth, 70));
    });
}

QImage RenderAbout() {
    return SkyPicture([](QPainter& p) {
        Title(p, QPointF(28, 104), 72);
        // A white card under the link, the message and the button.
        const QRectF card(200, 138, 288, 104);
        p.setPen(QPen(QColor(255, 170, 215), 2));
        p.setBrush(QColor(252, 250, 255));
        p.drawRoundedRect(card, 10, 10);
        p.setFont(JapaneseFont(12, true));
        p.setPen(QColor(70, 56, 130));
        p.drawText(QPointF(212, 163), QStringLiteral("ホーム"));
        p.setFont(JapaneseFont(12));
        p.drawText(QPointF(212, 190),
                   kProgramTitle + QStringLiteral("  Version " PORUMERA_VERSION));
        p.setPen(QColor(140, 128, 190));
        p.drawText(QPointF(248, 229), kTagline);
    });
}

}  // namespace art
