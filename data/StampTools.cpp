// Set 1: six single-frame stamps, one pattern per variant. Each is a glossy shape in a soft
// halo of its own colour, so it reads as light over a photo.
#include <QLinearGradient>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <cmath>

#include "data/ToolArt.h"

namespace art {

namespace {

const QColor kWhite(255, 255, 255);

// Walks 2 × points corners at equal angles, outer radius on even k and inner on odd. The -kPi / 2
// start puts the first tip straight up, as y grows downward. With 5 points the corners are 36°
// apart and tips fall every 72°; turn is in radians and rotates the whole star.
QPainterPath Star(QPointF c, int points, double outer, double inner, double turn) {
    QPainterPath path;
    for (int k = 0; k < points * 2; ++k) {
        const double r = k % 2 ? inner : outer;
        const double a = -kPi / 2 + kPi * k / points + turn;
        const QPointF q = c + QPointF(r * std::cos(a), r * std::sin(a));
        if (k == 0)
            path.moveTo(q);
        else
            path.lineTo(q);
    }
    path.closeSubpath();
    return path;
}

// The shape's body: halo, gradient fill (a rainbow across it for the rainbow scheme), a light
// rim and a gloss in the upper left.
void Jewel(QPainter& p, const QPainterPath& shape, const Scheme& s, double halo = 0.8) {
    const QRectF box = shape.boundingRect();
    // The halo is a flat copy of the shape, blurred on its own transparent layer. The inner
    // painter must end before Blurred reads the image, and the halo must go down first so the body
    // covers its middle.
    QImage layer = ClearImage(kPattern, kPattern);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.fillPath(shape, s.rainbow ? QColor(255, 200, 240) : s.main);
    }
    AddLayer(p, Blurred(layer, 16), QPointF(0, 0), halo);

    if (s.rainbow) {
        QLinearGradient g(box.topLeft(), box.bottomRight());
        // Seven stops fill the diagonal from 0 to 1, but the colour argument ends at 6/7, not at
        // 1.
        for (int i = 0; i <= 6; ++i) g.setColorAt(i / 6.0, ElementColour(s, i / 7.0));
        p.fillPath(shape, g);
    } else {
        // The bright centre sits up and left of the middle. A 100 × 100 box moves it by 15 and 18
        // px and gives a radius of 75; beyond that the last stop's colour continues.
        QRadialGradient g(box.center() - QPointF(box.width() * 0.15, box.height() * 0.18),
                          std::max(box.width(), box.height()) * 0.75);
        g.setColorAt(0.0, s.core);
        g.setColorAt(0.5, s.main);
        g.setColorAt(1.0, Mix(s.main, s.accent, 0.7));
        p.fillPath(shape, g);
    }
    // Plus mode, pen, brush and clip all end at restore, so what the callers draw next, such as a
    // Sparkle, is neither clipped nor added by accident.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.setPen(QPen(WithAlpha(Mix(s.main, kWhite, 0.7), 0.55), 2.0, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The rim is stroked before the clip is set; afterwards the outer half of its 2 px width would
    // be cut off.
    p.drawPath(shape);
    // The gloss is painted as the whole bounding box, so only this clip keeps it inside the shape.
    p.setClipPath(shape);
    QRadialGradient gloss(box.topLeft() + QPointF(box.width() * 0.32, box.height() * 0.25),
                          box.width() * 0.42);
    gloss.setColorAt(0.0, WithAlpha(kWhite, 0.55));
    gloss.setColorAt(1.0, WithAlpha(kWhite, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawRect(box);
    p.restore();
}

QPainterPath Rect(const QRectF& r) {
    QPainterPath path;
    path.addRect(r);
    return path;
}

// Starts at the bottom tip, climbs the left side to the notch, then comes down the right with the
// same offsets and x negated; change both halves together. Size is roughly half the width: 66 at
// (100, 100) puts the tip at y 162.7 and the notch at 70.3.
QPainterPath Heart(QPointF c, double size) {
    QPainterPath h;
    const double w = size;
    h.moveTo(c + QPointF(0, w * 0.95));
    h.cubicTo(c + QPointF(-w * 0.35, w * 0.62), c + QPointF(-w * 1.05, w * 0.2),
              c + QPointF(-w * 1.0, -w * 0.32));
    h.cubicTo(c + QPointF(-w * 0.95, -w * 0.9), c + QPointF(-w * 0.18, -w * 1.0),
              c + QPointF(0, -w * 0.45));
    h.cubicTo(c + QPointF(w * 0.18, -w * 1.0), c + QPointF(w * 0.95, -w * 0.9),
              c + QPointF(w * 1.0, -w * 0.32));
    h.cubicTo(c + QPointF(w * 1.05, w * 0.2), c + QPointF(w * 0.35, w * 0.62),
              c + QPointF(0, w * 0.95));
    h.closeSubpath();
    return h;
}

}  // namespace

// v indexes both tables, so it must stay within 0 to kVariants - 1. Variant 4 has four tips turned
// by 45°, onto the diagonals, with an inner radius of 72 × 0.35 = 25.2. The centre is at 104
// because a five-pointed star reaches 72 px up but only about 58 down.
void DrawStar(QPainter& p, const Scheme& s, int v, int) {
    static constexpr int kPoints[kVariants] = {5, 5, 6, 5, 4, 5, 5, 8};
    static constexpr double kInner[kVariants] = {0.45, 0.55, 0.5, 0.42, 0.35, 0.48, 0.45, 0.45};
    const int n = kPoints[v];
    Jewel(p, Star(QPointF(100, 104), n, 72, 72 * kInner[v], n == 4 ? kPi / 4 : 0), s);
    Sparkle(p, QPointF(150, 50), 16, s.rainbow ? QColor(200, 230, 255) : s.accent, 0.9);
}

void DrawHeart(QPainter& p, const Scheme& s, int v, int) {
    // True for variants 3 and 7; the other variants share one large heart and differ only by their
    // scheme.
    if (v % 4 == 3) {
        // Two hearts, the smaller one leaning on the larger.
        Jewel(p, Heart(QPointF(86, 104), 52), s, 0.7);
        // Changes a copy, as the scheme is const. Outside the rainbow scheme, Jewel takes the
        // halo, the middle stop and the rim from main, so replacing it recolours the small heart.
        Scheme second = s;
        second.main = s.accent;
        Jewel(p, Heart(QPointF(140, 62), 26), second, 0.6);
        return;
    }
    Jewel(p, Heart(QPointF(100, 100), 66), s);
    Sparkle(p, QPointF(60, 66), 12, kWhite, 0.8);
}

void DrawFlower(QPainter& p, const Scheme& s, int v, int) {
    static constexpr int kPetals[kVariants] = {5, 5, 8, 6, 5, 10, 5, 6};
    const int n = kPetals[v];
    const bool notched = n == 5;  // sakura petals carry a notch
    const double len = 74;
    // Eight or ten petals need the narrower shape, or they would merge into a disc.
    const double wid = n >= 8 ? 15 : 27;
    QPainterPath flower;
    for (int k = 0; k < n; ++k) {
        QPainterPath petal;
        petal.moveTo(0, 0);
        // Each petal is built upright with its base at the origin, then turned into place.
        petal.cubicTo(wid * 1.3, -len * 0.3, wid * 1.1, -len * 0.9, wid * 0.3, -len);
        if (notched)
            petal.lineTo(0, -len * 0.86);
        else
            petal.quadTo(0, -len * 1.05, -wid * 0.3, -len);
        // Draws the far side of the notch; after the rounded tip the path already ends here.
        petal.lineTo(-wid * 0.3, -len);
        petal.cubicTo(-wid * 1.1, -len * 0.9, -wid * 1.3, -len * 0.3, 0, 0);
        QTransform tr;
        // Points are rotated first and moved second, so petals turn about their base and not about
        // the cell's corner. Odd variants get an extra 18°.
        tr.translate(100, 100);
        tr.rotate(360.0 * k / n + (v % 2) * 18.0);
        // A union leaves one outline; merely adding the petals would leave holes where they
        // overlap and draw the rim through the middle.
        flower = flower.united(tr.map(petal));
    }
    Jewel(p, flower, s);
    // The centre: a warm disc ringed with stamen dots.
    QRadialGradient disc(QPointF(97, 97), 16);
    disc.setColorAt(0.0, QColor(255, 246, 170));
    disc.setColorAt(1.0, QColor(255, 170, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QPointF(100, 100), 14, 14);
    for (int k = 0; k < 10; ++k) {
        const double a = 2 * kPi * k / 10;
        Glow(p, QPointF(100 + 19 * std::cos(a), 100 + 19 * std::sin(a)), 4.5, QColor(255, 236, 150),
             1.0);
    }
    Glow(p, QPointF(96, 96), 7, kWhite, 0.7);
}

void DrawSnowflake(QPainter& p, const Scheme& s, int v, int) {
    // The arms are bare lines until the stroker gives them width. Three independent choices from v
    // (twig count, twig length, 30° turn) make all eight flakes differ.
    QPainterPath arms;
    const double len = 74;
    const int branches = 2 + v % 2;
    for (int k = 0; k < 6; ++k) {
        QPainterPath arm;
        arm.moveTo(0, 0);
        arm.lineTo(0, -len);
        for (int b = 1; b <= branches; ++b) {
            // Two twig pairs sit at 0.45 and 0.65 of the arm, three at 0.40, 0.55 and 0.70.
            const double at = -len * (0.25 + 0.6 * b / (branches + 1));
            // Twigs shorten outwards: 20 gives 17, 12 and 7 px. The factor turns negative at a
            // fifth pair, so more branches need another formula.
            const double reach = (v % 4 < 2 ? 20.0 : 26.0) * (1.1 - 0.25 * b);
            arm.moveTo(0, at);
            arm.lineTo(reach, at - reach * 0.8);
            arm.moveTo(0, at);
            arm.lineTo(-reach, at - reach * 0.8);
        }
        QTransform tr;
        tr.translate(100, 100);
        // The flake repeats every 60°, so 30° is the most distinct turn.
        tr.rotate(60.0 * k + (v >= 4 ? 30.0 : 0.0));
        arms.addPath(tr.map(arm));
    }
    QPainterPathStroker stroker;
    // Flakes with three twig pairs are drawn thinner, since their twigs are only about 11 px apart
    // instead of 15.
    stroker.setWidth(v % 2 ? 7.0 : 9.0);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Merges the crossing strokes so that Jewel's rim follows only the outer edge.
    QPainterPath flake = stroker.createStroke(arms).simplified();
    // A solid heart where the arms meet; every third variant a larger star there.
    flake = flake.united(v % 3 == 0 ? Star(QPointF(100, 100), 6, 22, 12, 0)
                                    : Star(QPointF(100, 100), 6, 12, 9, kPi / 6));
    Jewel(p, flake, s, 0.9);
    Glow(p, QPointF(100, 100), 14, kWhite, 0.8);
}

void DrawNote(QPainter& p, const Scheme& s, int v, int) {
    auto head = [](QPointF c, double r) {
        QPainterPath e;
        // The ellipse is made around the origin so that the tilt turns it about its own centre;
        // the negative angle raises its right side.
        e.addEllipse(QPointF(0, 0), r * 1.25, r * 0.9);
        QTransform tr;
        tr.translate(c.x(), c.y());
        tr.rotate(-22);
        return tr.map(e);
    };
    QPainterPath note;
    if (v % 2 == 0) {
        // An eighth note with a curling flag.
        note = head(QPointF(82, 148), 22).united(Rect(QRectF(100, 38, 9, 112)));
        QPainterPath flag;
        flag.moveTo(100, 38);
        flag.cubicTo(112, 66, 150, 70, 138, 118);
        // The flag ends at x 104, inside the stem's 100 to 109, so the union leaves no gap.
        flag.cubicTo(136, 90, 122, 80, 104, 76);
        flag.closeSubpath();
        note = note.united(flag);
    } else {
        // Two beamed notes.
        note = head(QPointF(56, 150), 19)
                   .united(head(QPointF(136, 134), 19))
                   .united(Rect(QRectF(70, 54, 8, 96)))
                   .united(Rect(QRectF(150, 38, 8, 96)));
        QPainterPath beam;
        // The beam's ends match the stems' outer edges and tops: 54 on the left, 38 on the right,
        // the same 16 px rise as between the heads.
        beam.moveTo(70, 54);
        beam.lineTo(158, 38);
        beam.lineTo(158, 58);
        beam.lineTo(70, 74);
        beam.closeSubpath();
        note = note.united(beam);
    }
    Jewel(p, note.simplified(), s);
    // The sparkle goes where the note leaves room: upper left for the beamed pair, lower right for
    // the single one.
    Sparkle(p, QPointF(v % 2 ? 44 : 146, v % 2 ? 48 : 150), 13, kWhite, 0.85);
}

void DrawMoon(QPainter& p, const Scheme& s, int v, int) {
    QPainterPath disc;
    disc.addEllipse(QPointF(96, 100), 70, 70);
    QPainterPath bite;
    // The bite's centre moves right through 130, 134 and 138, so a larger v % 3 leaves a fuller
    // moon. It lies at least 40 px from the disc's centre, and with its radius of 60 it passes the
    // disc's edge at 70, so the crescent stays open.
    bite.addEllipse(QPointF(96 + 34 + 4 * (v % 3), 100 - 22), 60, 60);
    Jewel(p, disc.subtracted(bite), s);
    // Stars keep the moon company.
    const QColor c = s.rainbow ? QColor(255, 230, 160) : s.accent;
    Sparkle(p, QPointF(150, 120), 16, c, 1.0);
    if (v % 2) Sparkle(p, QPointF(128, 156), 10, kWhite, 0.9, 45);
    // The small star fits inside the bite: at most 32 px from its centre plus 16 of radius, under
    // 60.
    if (v >= 4) Jewel(p, Star(QPointF(160, 66), 5, 16, 7, 0), s, 0.6);
}

}  // namespace art
