#pragma once
// Small fixtures for the canvas tests: synthetic tool sheets, a palette with the real value
// scales, a seeded picture, and a canvas attached to a shown drawing control.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>

#include "canvas/DrawToolFrame.h"
#include "canvas/PaintCanvas.h"
#include "canvas/PaletteLink.h"
#include "platform/Surface.h"
#include "platform/qt/DXDraw.h"
#include "toolsets/ToolTable.h"

namespace plm {
// Failures name the size and the first pixels rather than dumping bytes.
inline void PrintTo(const Surface& s, std::ostream* os) {
    *os << s.Width() << "x" << s.Height() << " surface";
    for (int x = 0; x < std::min(s.Width(), 4) && s.Height() > 0; ++x)
        *os << (x ? " " : " starting ") << std::hex << s.Pixel(x, 0) << std::dec;
}
}  // namespace plm

namespace canvastest {

// Tools of the synthetic table, one of each kind.
enum Tool : int {
    kSingle = 0,          // one pattern per variant
    kSingleSplit = 1,     // the same with subtractive patterns at n + 8
    kAnimated = 2,        // eight frames per variant
    kAnimatedSplit = 3,   // the same with subtractive patterns at n + 8
    kUndivided = 4,       // no picture: draws nothing
};

inline uint32_t RandomPixel(std::mt19937& rng) {
    // One pixel in eight is the transparent black.
    if (rng() % 8 == 0) return 0;
    return rng() & 0x00FFFFFFu;
}

inline plm::Surface RandomSurface(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    plm::Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, RandomPixel(rng));
    return s;
}

// Patterns of pw×ph, 8 per row; enough rows for every pattern number the tool uses.
inline ToolTable MakeTools(int pw = 6, int ph = 5) {
    ToolTable tools;
    const auto sheet = [&](int t, int rows, bool animated, bool split) {
        plm::PictureCollectionItem& item = tools.Items[t];
        item.PatternWidth = pw;
        item.PatternHeight = ph;
        item.Picture = RandomSurface(8 * pw, rows * ph, 1000u + static_cast<uint32_t>(t));
        tools.Animated[t] = animated;
        tools.SplitMasks[t] = split ? 1 : 0;
    };
    sheet(kSingle, 1, false, false);
    sheet(kSingleSplit, 2, false, true);
    sheet(kAnimated, 8, true, false);
    sheet(kAnimatedSplit, 9, true, true);
    tools.Items[kUndivided].Picture = plm::Surface{};
    tools.BuildPatterns();
    return tools;
}

// The palette's value scales, without its window.
class FakePalette final : public PaletteLink {
public:
    int primary = -1;
    int secondary = -1;
    int variant = 0;
    int opacityPos = 120;
    int sizePos = 0;  // brush size 20
    int repaints = 0;

    int PrimaryTool() const override { return primary; }
    int SecondaryTool() const override { return secondary; }
    int VariantNumber() const override { return variant; }
    int GetOpacity() const override { return opacityPos * 250 / 120 + 5; }
    int GetBrushSize() const override { return sizePos * 180 / 120 + 20; }
    void SetOpacity(int a) override { opacityPos = (std::clamp(a, 5, 255) - 5) * 120 / 250; }
    void SetBrushSize(int a) override { sizePos = (std::clamp(a, 20, 200) - 20) * 120 / 180; }
    void RepaintPalette() override { ++repaints; }
};

// What the control's window shows, read back from the offscreen platform after the pending
// repaints ran. Posted update requests only, so the stroke timer never fires on its own here.
inline plm::Surface Screen(plm::DXDraw& draw) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const QImage shot = draw.screen()->grabWindow(draw.winId()).toImage().convertToFormat(
        QImage::Format_RGB32);
    plm::Surface s(shot.width(), shot.height());
    for (int y = 0; y < shot.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) s.SetPixel(x, y, row[x]);
    }
    return s;
}

// A canvas over a shown control, with a picture opened the way the main window opens one:
// control resized and restored, then a display refresh.
struct CanvasRig {
    ToolTable tools = MakeTools();
    FakePalette palette;
    plm::Surface picture;
    std::unique_ptr<plm::DXDraw> draw = std::make_unique<plm::DXDraw>();
    std::unique_ptr<PaintCanvas> canvas;
    int activations = 0;

    explicit CanvasRig(int w = 120, int h = 90, uint32_t seed = 7) {
        canvas = std::make_unique<PaintCanvas>(*draw, tools, palette, picture);
        canvas->ActivateMainWindow = [this] { ++activations; };
        draw->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(draw.get()));
        Open(RandomSurface(w, h, seed));
    }
    ~CanvasRig() { canvas.reset(); }

    void Open(plm::Surface p) {
        picture = std::move(p);
        draw->SetSurfaceSize(picture.Width(), picture.Height());
        draw->Restore();
        canvas->FormPaint();
    }
    void Press(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        canvas->DXDrawMouseDown(b, Qt::NoModifier, x, y);
    }
    void Release(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        canvas->DXDrawMouseUp(b, Qt::NoModifier, x, y);
    }
    void Move(int x, int y) { canvas->DXDrawMouseMove(Qt::NoModifier, x, y); }
    // The pointer leaving the control or coming over it, as Qt's own events.
    void Leave() {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(draw.get(), &leave);
    }
    void Enter(int x, int y) {
        const QPointF p(x, y);
        QEnterEvent enter(p, p, p);
        QCoreApplication::sendEvent(draw.get(), &enter);
    }
    void Tick() { canvas->DXTimerTimer(); }
    // What the control presents (it shows the working surfaces themselves).
    const plm::Surface& Back() const { return draw->Shown(); }

    // The picture `from` with frame n of tool t (and frame m of tool u, if u >= 0) stamped over
    // the square of half size around (x, y), at the palette's opacity.
    plm::Surface Stamped(const plm::Surface& from, int x, int y, int half, int t, int n,
                         int u = -1, int m = -1) const {
        plm::Surface out = from;
        const plm::Rect r{x - half, y - half, x + half, y + half};
        DrawToolFrame(tools, t, n, out, r, palette.GetOpacity());
        if (u >= 0) DrawToolFrame(tools, u, m, out, r, palette.GetOpacity());
        return out;
    }
};

}  // namespace canvastest
