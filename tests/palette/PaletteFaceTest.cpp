/*
 * Checks the composed face pixel by pixel: a test brings a form to some state with clicks, moves
 * or setters, calls RenderFace and compares chosen pixels with the code of the bitmap point
 * expected there. The full skin has 240 rows, 0 to 119 normal and 120 to 239 lit, so a lit pixel
 * is the same place read 120 rows lower. Rects exclude their right and bottom edges, hence the - 1
 * for an area's last pixel.
 */
#include <QImage>
#include <QPixmap>

#include "tests/palette/PaletteFixture.h"

namespace palette_test {
namespace {

using PaletteFace = PaletteTest;

// Code of the page bitmap point behind pixel (x, y) of a cell. Icons lie side by side, 42 wide,
// with the selected row 40 rows below the normal one: cell 2, corner (0, 0), selected, comes from
// (84, 40).
uint32_t PageIcon(int page, int cell, int x, int y, bool selected) {
    return Enc(PageTag(page), 42 * cell + x, y + (selected ? 40 : 0));
}

TEST_F(PaletteFace, CellsShowNormalIconsAndNoStripWithNothingSelected) {
    const plm::Surface face = form.RenderFace();
    for (int i = 0; i < 6; ++i) {
        const plm::Rect c = RegionRect(i);
        EXPECT_EQ(face.Pixel(c.left, c.top), PageIcon(0, i, 0, 0, false)) << "cell " << i;
        EXPECT_EQ(face.Pixel(c.right - 1, c.bottom - 1), PageIcon(0, i, 41, 39, false));
        EXPECT_EQ(face.Pixel(c.left, c.bottom), SkinNormal(c.left, c.bottom));
        EXPECT_EQ(face.Pixel(c.right - 1, c.bottom + 11), SkinNormal(c.right - 1, c.bottom + 11));
    }
}

TEST_F(PaletteFace, SelectedCellShowsSelectedIconAndLitStripBelow) {
    ClickRegion(2);
    const plm::Surface face = form.RenderFace();
    const plm::Rect c = RegionRect(2);
    EXPECT_EQ(face.Pixel(c.left, c.top), PageIcon(0, 2, 0, 0, true));
    EXPECT_EQ(face.Pixel(c.right - 1, c.bottom - 1), PageIcon(0, 2, 41, 39, true));
    EXPECT_EQ(face.Pixel(c.left, c.bottom), SkinLit(c.left, c.bottom));
    EXPECT_EQ(face.Pixel(c.right - 1, c.bottom + 11), SkinLit(c.right - 1, c.bottom + 11));
    // The strip is 12 rows and as wide as the cell.
    EXPECT_EQ(face.Pixel(c.left, c.bottom + 12), SkinNormal(c.left, c.bottom + 12));
    // Column c.right is the first one past the cell, 42 + 2 * 48 + 42 = 180 for cell 2, so a strip
    // drawn too wide shows up here.
    EXPECT_EQ(face.Pixel(c.right, c.bottom), SkinNormal(c.right, c.bottom));
    const plm::Rect other = RegionRect(3);
    EXPECT_EQ(face.Pixel(other.left, other.top), PageIcon(0, 3, 0, 0, false));
    EXPECT_EQ(face.Pixel(other.left, other.bottom), SkinNormal(other.left, other.bottom));
}

TEST_F(PaletteFace, TitleStripOfTheCurrentPageAt110By5) {
    EXPECT_EQ(FacePixel(110, 5), Enc(PageTag(0), 0, 80));
    // The strip is 252 by 11 and starts at bitmap row 80: its last pixel is 110 + 251 = 361 across
    // and 5 + 10 = 15 down, source row 90.
    EXPECT_EQ(FacePixel(361, 15), Enc(PageTag(0), 251, 90));
    EXPECT_EQ(FacePixel(109, 5), SkinNormal(109, 5));
    EXPECT_EQ(FacePixel(110, 16), SkinNormal(110, 16));
    ClickRegion(NextPageRegion);
    EXPECT_EQ(FacePixel(110, 5), Enc(PageTag(1), 0, 80));
    EXPECT_EQ(FacePixel(42, 17), PageIcon(1, 0, 0, 0, false));
}

TEST_F(PaletteFace, ThumbsSitAtTheirOffsets) {
    struct Case {
        int opacity, size, opacityX, sizeX;
    };
    // Thumb x is 12 plus the slider position: opacity 130 gives position 60 and x 72, size 100
    // gives 53 and x 65.
    for (const Case c : {Case{255, 100, 132, 65}, Case{5, 20, 12, 12}, Case{130, 200, 72, 132}}) {
        form.SetOpacity(c.opacity);
        form.SetBrushSize(c.size);
        const plm::Surface face = form.RenderFace();
        EXPECT_EQ(face.Pixel(c.opacityX, 77), Enc(ThumbTag, 0, 0)) << "opacity " << c.opacity;
        EXPECT_EQ(face.Pixel(c.opacityX + 5, 88), Enc(ThumbTag, 5, 11));
        EXPECT_EQ(face.Pixel(c.opacityX + 6, 77), SkinNormal(c.opacityX + 6, 77));
        EXPECT_EQ(face.Pixel(c.sizeX, 93), Enc(ThumbTag, 0, 0)) << "size " << c.size;
        EXPECT_EQ(face.Pixel(c.sizeX + 5, 104), Enc(ThumbTag, 5, 11));
        if (c.sizeX > 12) {
            EXPECT_EQ(face.Pixel(c.sizeX - 1, 93), SkinNormal(c.sizeX - 1, 93));
        }
    }
}

// Only the arrows and the two buttons have a hover look; the switches light only when on.
TEST_F(PaletteFace, HoverLightsArrowsAndButtonsOnly) {
    // Regions 6 and 7 are the arrows and 12 and 13 the buttons; 8, 9, 14 and 15 are the switches,
    // which are off here and must stay normal under the pointer.
    for (int region : {6, 7, 8, 9, 12, 13, 14, 15}) {
        MoveTo(Centre(region));
        const plm::Rect r = RegionRect(region);
        const bool lit = HasHoverLook(region);
        const plm::Surface face = form.RenderFace();
        EXPECT_EQ(face.Pixel(r.left, r.top),
                  lit ? SkinLit(r.left, r.top) : SkinNormal(r.left, r.top))
            << "region " << region;
        EXPECT_EQ(face.Pixel(r.right - 1, r.bottom - 1),
                  lit ? SkinLit(r.right - 1, r.bottom - 1) : SkinNormal(r.right - 1, r.bottom - 1));
    }
    // (300, 112) lies below every region, so the arrow lit earlier in the loop must be normal
    // again.
    MoveTo({300, 112});
    EXPECT_EQ(FacePixel(342, 30), SkinNormal(342, 30));
}

TEST_F(PaletteFace, SwitchesLightWhenOn) {
    for (int region : {8, 9, 14, 15}) {
        const plm::Rect r = RegionRect(region);
        ClickRegion(region);
        MoveTo({300, 112});
        EXPECT_EQ(FacePixel(r.left, r.top), SkinLit(r.left, r.top)) << "region " << region;
        ClickRegion(region);
        MoveTo({300, 112});
        EXPECT_EQ(FacePixel(r.left, r.top), SkinNormal(r.left, r.top)) << "region " << region;
    }
}

TEST_F(PaletteFace, MissingOrShortArtPaintsWithoutFailing) {
    plm::test::ScriptedPrompts p;
    TToolForm bare(p);
    const plm::Surface face = bare.RenderFace();
    EXPECT_EQ(face.Width(), 368);
    EXPECT_EQ(face.Height(), 120);
    EXPECT_EQ(face.Pixel(42, 17), 0u);

    form.Skin = Art(SkinTag, 368, 100);  // no lit half
    form.PageBitmaps[0] = Art(PageTag(0), 50, 50);
    // Asks for the lit look where the skin has no rows: the strip under cell 2 would start at row
    // 57 + 120 = 177, and this skin ends at row 99.
    form.Lit[2] = true;
    form.Lit[15] = true;
    const plm::Surface shortFace = form.RenderFace();
    EXPECT_EQ(shortFace.Pixel(42, 17), PageIcon(0, 0, 0, 0, false));
    // Cell 1 starts at source column 42, so a bitmap 50 wide gives it 8 columns, face 90 to 97,
    // and the skin shows from 98.
    EXPECT_EQ(shortFace.Pixel(97, 17), Enc(PageTag(0), 49, 0));  // cut off at the bitmap's edge
    EXPECT_EQ(shortFace.Pixel(98, 17), SkinNormal(98, 17));
    EXPECT_EQ(shortFace.Pixel(110, 5), SkinNormal(110, 5));  // no title strip
    form.grab();                                             // the paint event itself
}

TEST_F(PaletteFace, WindowShowsTheComposedFaceOneToOne) {
    ClickRegion(4);
    form.SetOpacity(5);
    MoveTo(Centre(SaveRegion));
    const plm::Surface face = form.RenderFace();
    const QImage shown = form.grab().toImage();
    ASSERT_EQ(shown.size(), QSize(368, 120));
    for (QPoint p : {QPoint(0, 0), QPoint(42 + 4 * 48, 17), QPoint(12, 77), QPoint(250, 95),
                     QPoint(367, 119), QPoint(200, 60)}) {
        // The mask drops QImage's alpha byte; the pixel codes fill the lower 24 bits (7 + 8 + 9).
        EXPECT_EQ(shown.pixel(p) & 0xFFFFFFu, face.Pixel(p.x(), p.y())) << p.x() << "," << p.y();
    }
}

}  // namespace
}  // namespace palette_test
