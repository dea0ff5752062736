// Set 0: six animated tools. Frame f of 8 is drawn at time t = (f + 1) / 8, so the last frame,
// the one that stays in the picture, is a finished image of its own.
#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "data/ToolArt.h"

namespace art {

namespace {

const QPointF kCentre(100, 100);
const QColor kWhite(255, 255, 255);

// Runs from 0.125 at f = 0 to 1.0 at f = 7, so t is never zero and the first frame already shows
// something.
double Time(int f) { return (f + 1) / 8.0; }
// Fast at first, then settling at 1: t = 0.5 with power 2 gives 0.75. The clamp keeps the base
// from going negative, where a fractional power would give NaN.
double EaseOut(double t, double power) {
    return 1.0 - std::pow(1.0 - std::clamp(t, 0.0, 1.0), power);
}
// Uses floor rather than truncation, so a negative x also lands in 0 to 1.
double Fract(double x) { return x - std::floor(x); }
QPointF Polar(double r, double angle) {
    return kCentre + QPointF(r * std::cos(angle), r * std::sin(angle));
}

// Colour k of n around a scheme: alternating main and accent, or hues for the rainbow.
QColor Pick(const Scheme& s, int k, int n) {
    // The cast matters: integer division would give 0 for every k below n, and so one hue for all.
    if (s.rainbow) return ElementColour(s, static_cast<double>(k) / n);
    return k % 2 ? s.accent : s.main;
}

// A soft dot of light with a white-hot centre.
void Spark(QPainter& p, QPointF c, double r, const QColor& colour, double strength) {
    Glow(p, c, r * 3.0, colour, strength * 0.75);
    Glow(p, c, r, Mix(colour, kWhite, 0.55), strength);
}

}  // namespace

// The generator is seeded from the variant alone, so every frame replays the same numbers and
// shows the same rays further along. Random draws must therefore not depend on f, in number or in
// order.
void DrawFirework(QPainter& p, const Scheme& s, int v, int f) {
    Rng rng(100 + static_cast<uint32_t>(v));
    const double t = Time(f);
    const double spread = EaseOut(t, 2.4);
    // Full strength up to t = 0.55, then a slow fall to about 0.8 at t = 1, so the frame that
    // stays in the picture is still bright.
    const double fade = t < 0.55 ? 1.0 : 1.0 - (t - 0.55) * 0.45;
    // The opening flash, in the first three frames only: radius 40, 31, 22 at strength 1, 0.75,
    // 0.5.
    if (f < 3) Glow(p, kCentre, 40.0 - f * 9.0, s.core, 1.0 - f * 0.25);
    Glow(p, kCentre, 60.0 * spread, s.rainbow ? QColor(255, 200, 240) : s.main, 0.22 * fade);

    // Outer shell, and for half of the variants an inner shell of the other colour.
    const int shells = v % 2 ? 2 : 1;
    for (int shell = 0; shell < shells; ++shell) {
        const int rays = (shell == 0 ? 16 : 10) + 4 * (v % 3);
        const double reach = shell == 0 ? 76.0 : 44.0;
        for (int k = 0; k < rays; ++k) {
            // The jitter is smaller than half the step between rays (about 0.26 at 24 rays), so
            // neighbours never cross. The 0.3 turns the inner shell against the outer one.
            const double a = 2 * kPi * k / rays + rng.Uniform(-0.07, 0.07) + shell * 0.3;
            const double len = reach * rng.Uniform(0.86, 1.0);
            const double r = len * spread;
            // Grows with the square of time, as a fall does: 2.25 at t = 0.5 and 9 at the end. The
            // tail takes only 0.3 of it, so the rays tilt downwards.
            const double droop = 9.0 * t * t;
            const QPointF head = Polar(r, a) + QPointF(0, droop);
            const QPointF tail = Polar(r * 0.42, a) + QPointF(0, droop * 0.3);
            QColor c = Pick(s, k + shell, rays);
            // Replaces the picked colour, so the shift by shell in Pick shows only in rainbow
            // schemes.
            if (shell == 1 && !s.rainbow) c = Mix(s.accent, s.core, 0.3);

            QLinearGradient g(tail, head);
            g.setColorAt(0.0, WithAlpha(c, 0.0));
            g.setColorAt(1.0, WithAlpha(Mix(c, kWhite, 0.3), fade * 0.9));
            p.save();
            // Adds light, so rays brighten where they overlap. The restore below ends this mode
            // before the beads and sparks are drawn.
            p.setCompositionMode(QPainter::CompositionMode_Plus);
            p.setPen(QPen(QBrush(g), 3.6 - 1.2 * t, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(tail, head);
            p.restore();
            // Beads of light along the trail, brightest at the head.
            for (double at : {0.62, 0.8}) {
                Spark(p, tail + (head - tail) * at, 1.8, c, fade * at * 0.8);
            }
            Spark(p, head, 4.6 - 1.4 * t, c, fade);
            // Embers that twinkle once the shell has opened.
            if (t > 0.6 && (k + f) % 3 == 0) {
                // Starts at f = 4 (t = 0.625). A third of the rays carry an ember, and adding f
                // moves the choice on by one ray each frame, which makes them twinkle.
                Sparkle(p, head + QPointF(0, 6), 7.0, c, fade * 0.9, 45.0 * (k % 2));
            }
        }
    }
}

void DrawTwinkle(QPainter& p, const Scheme& s, int v, int f) {
    Rng rng(200 + static_cast<uint32_t>(v));
    const double t = Time(f);
    // Dust first, so the sparkles sit on top.
    for (int k = 0; k < 26; ++k) {
        // The square root spreads the dust evenly over the disc; a plain uniform radius would
        // crowd it at the centre.
        const double r = 76 * std::sqrt(rng.Uniform(0, 1));
        const QPointF c = Polar(r, rng.Uniform(0, 2 * kPi));
        const double phase = rng.Uniform(0, 1);
        // Rises from 0 to 1 and back as the phase passes through one cycle. The wrap falls where
        // the dot is dark, so no jump shows.
        const double life = std::sin(kPi * Fract(phase + t));
        Spark(p, c, 2.2, Pick(s, k, 26), life);
    }
    const int count = 9;
    for (int k = 0; k < count; ++k) {
        // Star 0 is the large one in the middle; the others keep 25 to 56 away from it. Star 0
        // skips some random draws, but that depends on k and not on f, so the frames still agree.
        const double r = k == 0 ? 0.0 : 56 * std::sqrt(rng.Uniform(0.2, 1));
        const QPointF c = Polar(r, rng.Uniform(0, 2 * kPi));
        const double size = k == 0 ? 44.0 : rng.Uniform(18, 32);
        const double phase = rng.Uniform(0, 1);
        // Each star swells and dims once per stroke, at its own moment.
        const double life = 0.25 + 0.75 * std::pow(std::sin(kPi * Fract(phase + t * 0.999)), 1.4);
        const double angle = (v % 4 == 3 ? 45.0 : 0.0) + 10.0 * std::sin(2 * kPi * (t + phase));
        // Life stays at 0.25 or above, so a star shrinks to about two thirds of its size but never
        // vanishes as the dust does.
        Sparkle(p, c, size * (0.55 + 0.45 * life), Pick(s, k, count), life, angle);
    }
}

// Uses no random numbers: each arm is a fixed spiral of dots that is uncovered from the centre
// outwards while the whole figure turns.
void DrawSwirl(QPainter& p, const Scheme& s, int v, int f) {
    const double t = Time(f);
    const int arms = 2 + v % 3;
    const double turn = t * kPi * 0.8;
    // Share of each arm that is visible: about 0.35 in the first frame and 1 in the last, when all
    // the dots are drawn.
    const double extent = 0.2 + 0.8 * EaseOut(t, 1.6);
    const int dots = 30;
    Glow(p, kCentre, 26, s.core, 0.5);
    for (int a = 0; a < arms; ++a) {
        for (int j = 0; j < dots; ++j) {
            const double sj = static_cast<double>(j) / (dots - 1);
            if (sj > extent) break;
            const double r = 6 + 78 * sj;
            // Even spacing of the arms, plus 1.2 turns of winding from centre to tip, plus the
            // rotation shared by all arms.
            const double ang = 2 * kPi * a / arms + sj * 2.4 * kPi + turn;
            const QPointF c = Polar(r, ang);
            const QColor colour = s.rainbow ? ElementColour(s, sj + static_cast<double>(a) / arms)
                                            : Mix(s.main, s.accent, sj);
            // Brightest at the growing tip.
            const double near = 1.0 - std::min(1.0, (extent - sj) * 2.2);
            Spark(p, c, 1.6 + 3.2 * sj, colour, 0.45 + 0.55 * near);
            // True for one dot in each arm, the outermost visible one, so each arm carries a
            // single sparkle at its tip.
            if (j + 1 == dots || static_cast<double>(j + 1) / (dots - 1) > extent) {
                Sparkle(p, c, 14 + 6 * sj, colour, 1.0, 30.0 * f);
            }
        }
    }
}

void DrawBloom(QPainter& p, const Scheme& s, int v, int f) {
    static constexpr int kPetals[kVariants] = {5, 6, 8, 5, 6, 5, 8, 12};
    // Unchecked index: v must be from 0 to kVariants - 1.
    const int petals = kPetals[v];
    const double t = Time(f);
    // Scales the petals: length is about 23 in the first frame and 70 in the last.
    const double open = 0.12 + 0.88 * EaseOut(t, 2.0);
    const double len = 70 * open;
    const double wid = len * (petals >= 8 ? 0.3 : 0.5);
    Glow(p, kCentre, len * 1.25, s.rainbow ? QColor(255, 180, 220) : s.main, 0.5);

    for (int k = 0; k < petals; ++k) {
        // The flower starts about 27 degrees round and unwinds to 0 as it opens.
        const double angle = 360.0 * k / petals + (1.0 - open) * 40.0;
        const QColor c = s.rainbow ? ElementColour(s, static_cast<double>(k) / petals) : s.main;
        QPainterPath petal;
        petal.moveTo(0, 0);
        petal.cubicTo(wid, -len * 0.3, wid * 0.9, -len * 0.85, 0, -len);
        petal.cubicTo(-wid * 0.9, -len * 0.85, -wid, -len * 0.3, 0, 0);
        QRadialGradient g(QPointF(0, 0), len);
        g.setColorAt(0.0, s.core);
        g.setColorAt(0.45, Mix(s.core, c, 0.6));
        g.setColorAt(1.0, s.rainbow ? c : Mix(c, s.accent, 0.5));
        p.save();
        // Moving before rotating turns each petal about the flower's centre. The path and its
        // gradient both have their base at the local origin, so they turn together.
        p.translate(kCentre);
        p.rotate(angle);
        p.setPen(QPen(WithAlpha(Mix(c, kWhite, 0.6), 0.9), 1.2));
        p.setBrush(g);
        p.drawPath(petal);
        p.restore();
    }
    Spark(p, kCentre, 4 + 6 * open, QColor(255, 230, 120), 1.0);
    for (int k = 0; k < 7; ++k) {
        Spark(p, Polar(8 * open, 2 * kPi * k / 7 + t), 1.4, QColor(255, 250, 200), open);
    }
    // Once open, sparkles circle the flower.
    if (t > 0.5) {
        // Goes from 0.25 at f = 4 to 1 at f = 7, driving both the size and the strength of the
        // sparkles.
        const double shine = (t - 0.5) * 2.0;
        for (int k = 0; k < 4; ++k) {
            Sparkle(p, Polar(len + 10, 2 * kPi * k / 4 + t * 2.0 + 0.4), 9 + 5 * shine,
                    s.rainbow ? ElementColour(s, k / 4.0) : s.accent, shine, 20.0 * f);
        }
    }
}

void DrawFalling(QPainter& p, const Scheme& s, int v, int f) {
    Rng rng(500 + static_cast<uint32_t>(v));
    const double t = Time(f);
    const bool petals = v % 2 == 1;
    // Fades the whole shower in over the first frames: 0.5, 0.75, then 1 from f = 2 on.
    const double arrive = std::min(1.0, (f + 2) / 4.0);
    const int count = 15;
    for (int k = 0; k < count; ++k) {
        const double x0 = rng.Uniform(22, 178);
        const double y0 = rng.Uniform(0, 1);
        const double speed = rng.Uniform(0.55, 1.0);
        const double size = rng.Uniform(7, 12);
        const double spin = rng.Uniform(-1, 1);
        // Falls by up to 0.7 of the height in a stroke and re-enters at the top. With y0 = 0.8,
        // speed 1 and t = 0.5, 1.15 wraps to 0.15, so y is about 41.
        const double u = Fract(y0 + t * speed * 0.7);
        const double y = 16 + 168 * u;
        const double x = x0 + 7 * std::sin(2 * kPi * (u + y0));
        // Zero at the top and bottom, which hides the wrap. As u stays in 0 to 1 the sine is not
        // negative, which the fractional power needs.
        const double life = std::pow(std::sin(kPi * u), 0.6) * arrive;
        const QColor c = Pick(s, k, count);
        if (!petals) {
            Sparkle(p, QPointF(x, y), size * 1.8, c, life, spin * 40 + f * 12);
            continue;
        }
        // A sakura petal: a notched oval that tumbles as it falls.
        QPainterPath petal;
        petal.moveTo(0, size);
        petal.cubicTo(size * 0.9, size * 0.6, size * 0.8, -size * 0.7, size * 0.2, -size);
        petal.lineTo(0, -size * 0.7);
        petal.lineTo(-size * 0.2, -size);
        petal.cubicTo(-size * 0.8, -size * 0.7, -size * 0.9, size * 0.6, 0, size);
        Glow(p, QPointF(x, y), size * 2.4, c, life * 0.6);
        QRadialGradient g(QPointF(0, size * 0.6), size * 1.8);
        g.setColorAt(0.0, WithAlpha(s.core, life));
        g.setColorAt(1.0, WithAlpha(c, life));
        p.save();
        p.translate(x, y);
        p.rotate(spin * 180 + t * 160 * spin);
        // Applied after the rotation, so it squeezes the petal along its own length, between 0.55
        // and 1, and looks like tumbling.
        p.scale(1.0, 0.55 + 0.45 * std::fabs(std::cos(2 * kPi * (t * speed + y0))));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(petal);
        p.restore();
    }
}

void DrawBubbles(QPainter& p, const Scheme& s, int v, int f) {
    Rng rng(600 + static_cast<uint32_t>(v));
    const double t = Time(f);
    const int count = 7;
    for (int k = 0; k < count; ++k) {
        // Since 3 and 7 share no factor, k * 3 % 7 visits each column once (0, 3, 6, 2, 5, 1, 4),
        // so successive bubbles rise apart. Another count must not be a multiple of 3.
        const double x = 40 + 120.0 * (k * 3 % count) / (count - 1) + rng.Uniform(-8, 8);
        const double maxR = rng.Uniform(14, 26);
        const double birth = 0.5 * k / count;
        const double rise = rng.Uniform(80, 110);
        const double hueShift = rng.Uniform(0, 1);
        const double age = t - birth;
        // Not born yet: births are spread from 0 to about 0.43. The skip must stay below the
        // random draws, or the later bubbles would change place from frame to frame.
        if (age <= 0) continue;
        // Appears at over a quarter of its size and is full grown at an age of about 0.29.
        const double r = maxR * std::min(1.0, 0.25 + age * 2.6);
        const QPointF c(x + 6 * std::sin(age * 5 + k), 172 - maxR - age * rise);

        // Faint body, iridescent rim, window highlight.
        QRadialGradient body(c, r);
        body.setColorAt(0.0, WithAlpha(s.main, 0.0));
        body.setColorAt(0.75, WithAlpha(s.main, 0.12));
        body.setColorAt(1.0, WithAlpha(Mix(s.main, kWhite, 0.3), 0.45));
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawEllipse(c, r, r);
        QConicalGradient rim(c, 360.0 * hueShift + 90.0 * t);
        if (s.rainbow) {
            for (int i = 0; i <= 6; ++i) rim.setColorAt(i / 6.0, ElementColour(s, i / 6.0));
        } else {
            rim.setColorAt(0.0, s.main);
            rim.setColorAt(0.33, s.accent);
            rim.setColorAt(0.66, s.core);
            // Same colour as the stop at 0, so the ring closes without a seam.
            rim.setColorAt(1.0, s.main);
        }
        // Without this the rim's ellipse would fill the body a second time, adding its light
        // again.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QBrush(rim), 2.2));
        p.drawEllipse(c, r, r);
        p.setPen(QPen(WithAlpha(kWhite, 0.85), 2.0, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: from
        // 100 over 55 degrees, which is the upper left.
        p.drawArc(QRectF(c.x() - r * 0.7, c.y() - r * 0.7, r * 1.4, r * 1.4), 100 * 16, 55 * 16);
        p.restore();
        Glow(p, c + QPointF(-r * 0.42, -r * 0.42), r * 0.28, kWhite, 0.9);
        Glow(p, c, r * 1.5, s.main, 0.18);
    }
}

}  // namespace art
