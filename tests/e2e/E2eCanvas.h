#pragma once
// A model of the picture on the canvas for journeys that draw: the tools' sheets from the
// program's folder, the tool frame drawn by the reference draw of tests/platform, and the
// window's pixels waited for against it.
//
//   e2e::Sheets sheets(folder);
//   e2e::Canvas c(x, session, sheets, picture);   // the model starts as the opened picture
//   c.primary = 0;                                 // as picked on the palette
//   c.PreviewAt(150, 120, "preview");              // pointer there, preview waited for
//   x.Down(); x.Up(); c.model = c.WithStroke(c.model, 150, 120, 0);
#include <algorithm>
#include <optional>
#include <string>

#include "picturefiles/Bitmap.h"
#include "tests/e2e/E2e.h"
#include "tests/stamp/PatternOracle.h"

namespace e2e {

// The tools' sheets as the program's folder holds them: set 0 (animated) in a1..a6, set 1
// (single frame) in b1..b6; 200x200 patterns, no separate subtractive ones.
struct Sheets {
    explicit Sheets(const e2e::ProgramFolder& folder) {
        for (int t = 0; t < 12; ++t) {
            const std::string name = std::string(t < 6 ? "dat/a" : "dat/b") + std::to_string(t % 6 + 1) + ".dat";
            sheet[t] = plm::ReadBitmapFile(folder.Path(name));
        }
    }
    plm::Surface sheet[12];
};

// One tool frame by the rules: the subtractive pass at opacity - 1, then the additive pass
// at the opacity, both with pattern n of the sheet stretched over the square of half-edge
// brush around (x, y).
inline void DrawToolFrame(plm::Surface& d, const plm::Surface& sheet, int n, int x, int y, int brush, int opacity) {
    const int cols = sheet.Width() / 200, rows = sheet.Height() / 200;
    if (n < 0 || n >= cols * rows) return;
    const plm::Rect p{(n % cols) * 200, (n / cols) * 200, (n % cols) * 200 + 200, (n / cols) * 200 + 200};
    const plm::Rect r{x - brush, y - brush, x + brush, y + brush};
    oracle::DrawPattern(d, r, sheet, p, plm::Blend::Subtractive, opacity - 1);
    oracle::DrawPattern(d, r, sheet, p, plm::Blend::Additive, opacity);
}

class Canvas {
public:
    Canvas(e2e::XServer& x, e2e::Session& s, const Sheets& sheets, plm::Surface picture)
        : model(std::move(picture)), x_(x), s_(s), sheets_(sheets) {}

    plm::Surface Screen() const { return x_.Grab(s_.main.x, s_.main.y, model.Width(), model.Height()); }

    // What the window shows with the preview of the primary tool at (px, py).
    plm::Surface WithPreview(const plm::Surface& under, int px, int py) const {
        plm::Surface out = under;
        if (primary < 0) return out;
        const int c = Animated(primary) ? 8 * variant + 7 : variant;
        DrawToolFrame(out, sheets_.sheet[primary], c, px, py, brush, opacity);
        return out;
    }
    // The stroke's result at frame f (0..7) of an animated primary, with the secondary.
    plm::Surface WithStroke(const plm::Surface& under, int px, int py, int f) const {
        plm::Surface out = under;
        for (int t : {primary, secondary}) {
            if (t < 0) continue;
            const int n = Animated(t) ? 8 * variant + std::min(f, 7) : variant;
            DrawToolFrame(out, sheets_.sheet[t], n, px, py, brush, opacity);
        }
        return out;
    }

    // Waits until the window shows expected; a failure with a screenshot if it never does.
    bool Shows(const plm::Surface& expected, const std::string& step) {
        return x_.WaitShows(s_.main.x, s_.main.y, expected, step);
    }

    // Moves the pointer to (px, py) and waits for the preview there. A preview appears only
    // while no stroke runs, so this also waits for a stroke to end: the pointer is moved again
    // until the preview comes.
    // Only the part within `within` is compared when it is given (window pixels).
    bool PreviewAt(int px, int py, const std::string& step, std::optional<plm::Rect> within = {}) {
        const plm::Surface expected = WithPreview(model, px, py);
        const plm::Rect r = within.value_or(model.Bounds());
        plm::Surface part(r.Width(), r.Height());
        plm::CopyRect(part, 0, 0, expected, r);
        auto shown = [&] { return x_.Grab(s_.main.x + r.left, s_.main.y + r.top, r.Width(), r.Height()); };
        for (int tries = 0; tries < 50; ++tries) {
            x_.Move(s_.main.x + px + 1, s_.main.y + py);
            x_.Move(s_.main.x + px, s_.main.y + py);
            if (x_.WaitUntil([&] { return shown() == part; }, 200)) return true;
        }
        e2e::ExpectSame(part, shown(), x_, step);
        return false;
    }

    // A stroke of a single-frame tool (the second page's third) at (px, py), the tool put
    // down again so no preview lies over what is compared next; the model takes the stroke.
    void StrokeOfASingleFrameTool(int px, int py) {
        const Win& p = s_.palette;
        x_.Click(p.x + pal::kNextX, p.y + pal::kNextY);
        x_.Click(p.x + pal::CellX(2), p.y + pal::kCellY);
        primary = 8;
        ASSERT_TRUE(PreviewAt(px, py, "preview"));
        x_.Down();
        x_.Up();
        model = WithStroke(model, px, py, 0);
        x_.Click(p.x + pal::CellX(2), p.y + pal::kCellY);
        primary = -1;
        Shows(model, "stroke made");
    }

    static bool Animated(int t) { return t < 6; }

    int primary = -1, secondary = -1, variant = 0, brush = 99, opacity = 255;
    plm::Surface model;  // the picture with the strokes so far

private:
    e2e::XServer& x_;
    e2e::Session& s_;
    const Sheets& sheets_;
};

}  // namespace e2e
