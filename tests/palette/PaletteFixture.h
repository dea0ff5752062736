#pragma once
// A real palette with synthetic art whose every pixel names where it came from, so a face
// pixel shows exactly which bitmap and which source point was copied there.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdint>

#include "palette/TToolForm.h"
#include "tests/support/ScriptedPrompts.h"

namespace palette_test {

constexpr uint32_t SkinTag = 1;
constexpr uint32_t ThumbTag = 0x40;
constexpr uint32_t PageTag(int page) { return 2 + static_cast<uint32_t>(page); }

// tag (7 bits) | y (8 bits) | x (9 bits)
constexpr uint32_t Enc(uint32_t tag, int x, int y) {
    return tag << 17 | static_cast<uint32_t>(y) << 9 | static_cast<uint32_t>(x);
}
constexpr uint32_t SkinNormal(int x, int y) { return Enc(SkinTag, x, y); }
constexpr uint32_t SkinLit(int x, int y) { return Enc(SkinTag, x, y + 120); }

inline plm::Surface Art(uint32_t tag, int w, int h) {
    plm::Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.SetPixel(x, y, Enc(tag, x, y));
    return s;
}

inline void LoadArt(TToolForm& form) {
    form.Skin = Art(SkinTag, 368, 240);
    for (int p = 0; p < 16; ++p)
        form.PageBitmaps[static_cast<std::size_t>(p)] = Art(PageTag(p), 252, 91);
    form.TrackImageList = Art(ThumbTag, 6, 12);
}

inline QPoint Centre(int region) {
    const plm::Rect r = RegionRect(region);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A palette loaded with two pages, driven through Qt's mouse events.
class PaletteTest : public ::testing::Test {
protected:
    plm::test::ScriptedPrompts prompts;
    TToolForm form{prompts};

    PaletteTest() {
        LoadArt(form);
        form.PageCount = 2;
        form.show();  // as the main window does once the bitmaps are loaded
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    void MoveTo(QPoint p) { QTest::mouseMove(&form, p); }
    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        MoveTo(p);
        QTest::mousePress(&form, b, {}, p);
    }
    // No move first: the palette follows a release that arrives elsewhere by itself.
    void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseRelease(&form, b, {}, p);
    }
    void Click(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        Press(p, b);
        Release(p, b);
    }
    void ClickRegion(int region, Qt::MouseButton b = Qt::LeftButton) { Click(Centre(region), b); }

    uint32_t FacePixel(int x, int y) const { return form.RenderFace().Pixel(x, y); }
    std::array<bool, 6> Marks() const {
        return {form.Lit[0], form.Lit[1], form.Lit[2], form.Lit[3], form.Lit[4], form.Lit[5]};
    }
};

}  // namespace palette_test
