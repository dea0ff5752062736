/*
 * Paints the icon as a full opaque square first, then draws that through a rounded clip onto a
 * transparent image. The additive star and sparkle thus land on a filled sky, and the last step
 * alone decides the outline. Lengths are fractions of the size, so the design scales with it.
 */
#include "data/IconArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "data/ArtCommon.h"
#include "data/ToolArt.h"

namespace art {

QImage RenderIcon(int size) {
    const double s = size;
    // The night sky of the splash, with one of the program's own animated stars.
    QImage sky = BlackImage(size, size);
    {
        // Lives in its own block so that painting on sky has ended before sky is drawn into the
        // icon.
        QPainter p(&sky);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QLinearGradient g(0, 0, 0, s);
        g.setColorAt(0.0, QColor(24, 16, 64));
        g.setColorAt(0.6, QColor(70, 36, 120));
        g.setColorAt(1.0, QColor(170, 80, 140));
        p.fillRect(QRectF(0, 0, s, s), g);
        const ToolArt& star = BuiltinSets()[0].tools[0];
        const QImage pattern =
            RenderPattern(star, 1, 6).scaled(size, size, Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation);
        AddLayer(p, pattern, QPointF(0, 0), 1.0);
        Sparkle(p, QPointF(s * 0.72, s * 0.28), s * 0.22, QColor(255, 230, 150), 1.0, 15);
        if (size >= 32) {
            // The first letter of the name, white on the glow, from the medium sizes up.
            QPainterPath letter;
            QFont font = JapaneseFont(static_cast<int>(s * 0.62), true);
            letter.addText(QPointF(0, 0), font, QStringLiteral("ぽ"));
            const QRectF box = letter.boundingRect();
            // Text is placed by its baseline, so the outline's box is centred instead: at size 48
            // its centre lands on (24, 26.88), slightly below the middle.
            letter.translate(s * 0.5 - box.center().x(), s * 0.56 - box.center().y());
            p.setPen(QPen(QColor(120, 40, 120), s / 96.0));
            p.setBrush(Qt::white);
            p.drawPath(letter);
        }
    }
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    // At size 64 this leaves 4 pixels clear around a 56 pixel square.
    const double margin = s / 16.0;
    square.addRoundedRect(QRectF(margin, margin, s - 2 * margin, s - 2 * margin), s * 0.18,
                          s * 0.18);
    p.setClipPath(square);
    p.drawImage(0, 0, sky);
    return icon;
}

}  // namespace art
