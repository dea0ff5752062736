/*
 * Draws the palette's skin, the bitmap of one tool page and the slider thumb. RenderSkin calls
 * Face twice, unlit above lit, and Face lays the background first and then places the logo, cells
 * and controls from the Box constants, so both faces share one geometry. The small drawing helpers
 * set the pen, brush and font they need and do not restore them, so none may count on what the
 * previous one left. RenderPage makes icons and a title strip in the same sizes as the skin's
 * cells and title groove.
 */
#include "data/PaletteArt.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace art {

namespace {

// The palette's hit regions as (left, top, right, bottom), right and bottom exclusive.
struct Box {
    int l, t, r, b;
    // An inset of 0.5 puts a one pixel outline on pixel centres, just inside the region: 12..28
    // becomes 12.5..27.5, and the pen covers 12 to 28 exactly. A negative inset grows the
    // rectangle.
    QRectF Rect(double inset = 0) const {
        return QRectF(l + inset, t + inset, r - l - 2 * inset, b - t - 2 * inset);
    }
};
// Cells are 42×40 at a step of 48, which leaves gaps of 6: cell 0 spans x 42..84 and cell 5 spans
// 282..324. The size must match the icon size in RenderPage.
Box Cell(int i) { return {42 + 48 * i, 17, 84 + 48 * i, 57}; }
constexpr Box kPrevPage{12, 30, 28, 50};
constexpr Box kNextPage{342, 30, 358, 50};
constexpr Box kSwitch4{195, 77, 243, 90};
constexpr Box kSwitch2{195, 93, 243, 106};
constexpr Box kOpacity{12, 77, 136, 89};
constexpr Box kSize{12, 93, 136, 105};
constexpr Box kOpen{244, 77, 362, 89};
constexpr Box kSave{244, 93, 362, 105};
constexpr Box kSwitch1{142, 77, 192, 90};
constexpr Box kPairing{142, 93, 192, 106};
// Measures 252×11, the same as the title strip at the foot of a page bitmap.
constexpr Box kTitleStrip{110, 5, 362, 16};

const QColor kInk(36, 28, 74);
const QColor kPanelTop(58, 48, 112);
const QColor kPanelBottom(28, 22, 60);
const QColor kEdge(150, 136, 230);
const QColor kPink(255, 128, 192);
const QColor kWhite(255, 255, 255);

void Label(QPainter& p, const QRectF& r, const QString& text, const QColor& colour, int px,
           bool bold = false) {
    p.setFont(JapaneseFont(px, bold));
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

void Background(QPainter& p) {
    QLinearGradient g(0, 0, 0, kPaletteHeight);
    g.setColorAt(0.0, kPanelTop);
    g.setColorAt(1.0, kPanelBottom);
    p.fillRect(QRectF(0, 0, kPaletteWidth, kPaletteHeight), g);
    // A scatter of faint stars over the panel.
    Rng rng(7);
    // The generator starts from a fixed seed on each call, so the unlit and lit faces get the same
    // stars.
    for (int k = 0; k < 40; ++k) {
        const QPointF c(rng.Uniform(2, kPaletteWidth - 2), rng.Uniform(2, kPaletteHeight - 2));
        Glow(p, c, rng.Uniform(1.2, 2.6), QColor(190, 180, 255), rng.Uniform(0.15, 0.4));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kEdge, 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, kPaletteWidth - 1, kPaletteHeight - 1), 5, 5);
    p.setPen(QPen(WithAlpha(kWhite, 0.18), 1));
    p.drawRoundedRect(QRectF(1.5, 1.5, kPaletteWidth - 3, kPaletteHeight - 3), 4, 4);
    // Separator between the tools and the controls.
    p.setPen(QPen(WithAlpha(kEdge, 0.45), 1));
    p.drawLine(QPointF(10, 72.5), QPointF(kPaletteWidth - 10, 72.5));
}

void Logo(QPainter& p) {
    QPainterPath text;
    QFont f = JapaneseFont(13, true);
    // The point is the baseline's left end, so the letters rise from y = 14. As an outline the
    // text takes the gradient brush across the whole word.
    text.addText(QPointF(14, 14), f, kProgramTitle);
    QLinearGradient g(14, 2, 70, 14);
    g.setColorAt(0.0, QColor(255, 170, 215));
    g.setColorAt(1.0, QColor(255, 230, 150));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(text);
    Sparkle(p, QPointF(7, 8), 5, QColor(255, 220, 150), 0.9);
}

void Groove(QPainter& p, const QRectF& r, double radius) {
    p.setPen(QPen(WithAlpha(kEdge, 0.8), 1));
    p.setBrush(QColor(16, 12, 36));
    p.drawRoundedRect(r, radius, radius);
}

void Arrow(QPainter& p, const Box& box, bool right, bool lit) {
    const QRectF r = box.Rect(0.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, lit ? QColor(255, 200, 230) : QColor(96, 84, 170));
    g.setColorAt(1.0, lit ? kPink : QColor(60, 50, 120));
    p.setPen(QPen(lit ? kWhite : kEdge, 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 4, 4);
    const double cx = r.center().x();
    const double cy = r.center().y();
    QPainterPath tri;
    // Mirrors the triangle: for the left arrow, centred on x = 20, the tip lies at 16 and the base
    // at 23.
    const double d = right ? 1 : -1;
    tri.moveTo(cx + d * 4, cy);
    tri.lineTo(cx - d * 3, cy - 6);
    tri.lineTo(cx - d * 3, cy + 6);
    tri.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? kWhite : QColor(210, 204, 255));
    p.drawPath(tri);
    if (lit) Glow(p, r.center(), 10, kWhite, 0.35);
}

void Switch(QPainter& p, const Box& box, const QString& text, bool lit) {
    const QRectF r = box.Rect(0.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    if (lit) {
        g.setColorAt(0.0, QColor(255, 236, 150));
        g.setColorAt(1.0, QColor(255, 120, 170));
    } else {
        g.setColorAt(0.0, QColor(50, 42, 96));
        g.setColorAt(1.0, QColor(32, 26, 66));
    }
    p.setPen(QPen(lit ? kWhite : WithAlpha(kEdge, 0.9), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 4, 4);
    // A small lamp at the left of the switch.
    const QPointF lamp(r.left() + 6, r.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? QColor(255, 255, 230) : QColor(80, 70, 130));
    p.drawEllipse(lamp, 2.2, 2.2);
    if (lit) Glow(p, lamp, 6, kWhite, 0.8);
    // Moving only the left edge shifts the centred text 3 pixels to the right, clear of the lamp.
    Label(p, r.adjusted(6, 0, 0, 0), text, lit ? kInk : QColor(190, 182, 240), 11, true);
}

void Button(QPainter& p, const Box& box, const QString& text, bool lit) {
    const QRectF r = box.Rect(0.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, lit ? QColor(255, 236, 246) : QColor(236, 232, 255));
    g.setColorAt(1.0, lit ? QColor(255, 150, 200) : QColor(170, 160, 232));
    p.setPen(QPen(lit ? kWhite : QColor(120, 108, 210), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
    Label(p, r, text, kInk, 11, true);
}

// Opacity: a ramp from faint to full; size: a wedge from small to large.
void Track(QPainter& p, const Box& box, bool wedge) {
    // The right end is fixed at 126 instead of box.r, so the groove stops ten pixels before the
    // 136 where both slider regions end. Moving a slider sideways means changing this number too.
    const QRectF r(box.l, box.t, 126, box.b - box.t);
    Groove(p, r.adjusted(0.5, 2.5, -0.5, -2.5), 3);
    if (wedge) {
        QPainterPath w;
        w.moveTo(r.left() + 4, r.center().y());
        // The right end is 4 pixels tall for a region 12 high, which fits inside the groove's 7.
        w.lineTo(r.right() - 4, r.top() + 4);
        w.lineTo(r.right() - 4, r.bottom() - 4);
        w.closeSubpath();
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0.0, QColor(90, 200, 255));
        g.setColorAt(1.0, QColor(170, 120, 255));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(w);
    } else {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0.0, QColor(60, 40, 90));
        g.setColorAt(1.0, QColor(255, 140, 200));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(r.adjusted(3, 4.5, -3, -4.5), 1.5, 1.5);
    }
}

void CellFrame(QPainter& p, int i) {
    // The outline runs outside the cell: for cell 0 it covers column 40, column 41 shows the dark
    // fill, and the cell itself starts at 42.
    const QRectF r = Cell(i).Rect(-1.5);
    p.setPen(QPen(kEdge, 1));
    p.setBrush(QColor(14, 10, 32));
    p.drawRoundedRect(r, 3, 3);
}

// Lit only: the mark under a selected cell.
void CellMark(QPainter& p, int i) {
    const Box c = Cell(i);
    // For cell 0 the bar spans x 48..78 and y 61..65, between the cell's bottom at 57 and the
    // separator at 72.5.
    const QRectF bar(c.l + 6, c.b + 4, c.r - c.l - 12, 4);
    Glow(p, bar.center(), 16, kPink, 0.6);
    QLinearGradient g(bar.topLeft(), bar.topRight());
    g.setColorAt(0.0, QColor(255, 150, 200));
    g.setColorAt(0.5, kWhite);
    g.setColorAt(1.0, QColor(255, 150, 200));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(bar, 2, 2);
    QPainterPath tri;
    const double cx = (c.l + c.r) / 2.0;
    // The pointer fills the gap between cell and bar, its tip half a pixel below the cell.
    tri.moveTo(cx, c.b + 0.5);
    tri.lineTo(cx + 4, c.b + 4);
    tri.lineTo(cx - 4, c.b + 4);
    tri.closeSubpath();
    p.setBrush(kWhite);
    p.drawPath(tri);
}

void Face(QPainter& p, bool lit) {
    // Has to come first, since it fills the whole face and would cover anything drawn earlier.
    Background(p);
    Logo(p);
    Groove(p,
           QRectF(kTitleStrip.l - 1.5, kTitleStrip.t - 1.5, kTitleStrip.r - kTitleStrip.l + 3,
                  kTitleStrip.b - kTitleStrip.t + 3),
           3);
    for (int i = 0; i < 6; ++i) {
        CellFrame(p, i);
        if (lit) CellMark(p, i);
    }
    Arrow(p, kPrevPage, false, lit);
    Arrow(p, kNextPage, true, lit);
    Track(p, kOpacity, false);
    Track(p, kSize, true);
    Switch(p, kSwitch1, QStringLiteral("1"), lit);
    Switch(p, kSwitch2, QStringLiteral("2"), lit);
    Switch(p, kSwitch4, QStringLiteral("4"), lit);
    Switch(p, kPairing, QStringLiteral("ペア"), lit);
    Button(p, kOpen, QStringLiteral("開く"), lit);
    Button(p, kSave, QStringLiteral("保存"), lit);
}

}  // namespace

QImage RenderSkin() {
    QImage skin = BlackImage(kPaletteWidth, 2 * kPaletteHeight);
    QPainter p(&skin);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int lit = 0; lit < 2; ++lit) {
        p.save();
        p.translate(0, lit * kPaletteHeight);
        // The clip follows the translation and keeps glows within their own face: a star at y =
        // 118 with radius 2.6 would otherwise reach 120.6, into the lit half. The restore below
        // also undoes the shift before the next face.
        p.setClipRect(QRect(0, 0, kPaletteWidth, kPaletteHeight));
        Face(p, lit == 1);
        p.restore();
    }
    return skin;
}

QImage RenderPage(const ToolSetArt& set) {
    constexpr int kIconW = 42;
    constexpr int kIconH = 40;
    // The height of 91 is two icon rows of 40, normal above selected, plus the title strip of 11.
    QImage page = BlackImage(6 * kIconW, 91);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < 6; ++i) {
        // The index is not checked, so a set must hold at least six tools.
        const ToolArt& tool = set.tools[static_cast<size_t>(i)];
        // The icon is one of the tool's own variants, late in its animation; each cell takes
        // another colour so the page reads as a box of paints.
        const QImage pattern = RenderPattern(tool, i, tool.animated ? 5 : 0)
                                   .scaled(38, 38, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The pattern is rendered and scaled once per tool, then drawn over both backgrounds.
        for (int selected = 0; selected < 2; ++selected) {
            const QRectF r(kIconW * i, kIconH * selected, kIconW, kIconH);
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0.0, selected ? QColor(120, 70, 150) : QColor(30, 24, 60));
            g.setColorAt(1.0, selected ? QColor(70, 40, 110) : QColor(14, 10, 32));
            p.fillRect(r, g);
            if (selected) {
                p.setPen(QPen(QColor(255, 170, 215), 1));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            }
            // Adding the pattern lets its black parts leave the gradient visible. The 38×38
            // picture sits 2 pixels from the cell's sides and 1 from its top and bottom.
            AddLayer(p, pattern, r.topLeft() + QPointF(2, 1), 1.0);
        }
    }
    // The title strip: the set's name between two small stars.
    const QRectF strip(0, 80, 6 * kIconW, 11);
    QLinearGradient g(strip.topLeft(), strip.topRight());
    g.setColorAt(0.0, QColor(24, 18, 50));
    g.setColorAt(0.5, QColor(60, 40, 100));
    g.setColorAt(1.0, QColor(24, 18, 50));
    p.fillRect(strip, g);
    p.setFont(JapaneseFont(11, true));
    // Measured after setFont, because the metrics are those of the painter's current font.
    const int textWidth = p.fontMetrics().horizontalAdvance(set.title);
    p.setPen(QColor(255, 232, 246));
    p.drawText(strip, Qt::AlignCenter, set.title);
    // Puts each star's centre 9 pixels beyond the text: a title 60 wide gives 39, so the stars
    // stand at x = 87 and 165. With rays of 5 they stay 4 pixels clear of the letters.
    const double half = textWidth / 2.0 + 9;
    Sparkle(p, QPointF(strip.center().x() - half, strip.center().y()), 5, QColor(255, 200, 120),
            1.0);
    Sparkle(p, QPointF(strip.center().x() + half, strip.center().y()), 5, QColor(255, 200, 120),
            1.0);
    return page;
}

QImage RenderThumb() {
    QImage thumb = BlackImage(6, 12);
    QPainter p(&thumb);
    // Three nested whole-pixel rectangles, drawn from the outside in without antialiasing, keep
    // the edges sharp; this one remains visible as a one pixel border.
    p.fillRect(QRect(0, 0, 6, 12), QColor(40, 30, 80));
    QLinearGradient g(0, 0, 6, 0);
    g.setColorAt(0.0, QColor(255, 255, 255));
    g.setColorAt(1.0, QColor(255, 170, 215));
    p.fillRect(QRect(1, 1, 4, 10), g);
    p.fillRect(QRect(2, 3, 2, 6), QColor(255, 120, 180));
    return thumb;
}

}  // namespace art
