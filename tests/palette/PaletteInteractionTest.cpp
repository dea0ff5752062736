/*
 * Drives the form through Qt mouse events and checks the state it ends up in: chosen tools, marks,
 * page, slider positions, switch values and raised requests. Where press and release matter
 * separately, tests split a click into Press, MoveTo and Release. Save dialogs are answered by
 * functions queued in prompts before the click that runs them. Several tests run a table of cases
 * on one form, so a case must either reset the state or allow for what the previous one left.
 */
#include <QApplication>
#include <string>
#include <vector>

#include "tests/palette/PaletteFixture.h"

namespace palette_test {
namespace {

using PaletteInput = PaletteTest;

// Cell clicks on page 0 (so a cell's tool index is its number) and the pairing switch.
struct Sequence {
    const char* name;
    std::vector<int> regions;
    // -1 means no tool. With pairing on, the newest pick is primary and the one before it
    // secondary.
    int primary, secondary;
    std::array<bool, 6> marks;
};

// With pairing on, 2 becomes primary, then 4 takes its place and pushes 2 to secondary. A click on
// a chosen tool removes it: 4 again promotes 2 to primary, while 2 again leaves 4 alone. A third
// tool, 5, drops the oldest, 2.
TEST_F(PaletteInput, SelectionSequences) {
    const Sequence cases[] = {
        {"pairing off: 2, 4", {2, 4}, 4, -1, {false, false, false, false, true, false}},
        {"pairing off: 2, 4, 4", {2, 4, 4}, -1, -1, {}},
        {"pairing on: 2, 4", {PairRegion, 2, 4}, 4, 2, {false, false, true, false, true, false}},
        {"pairing on: 2, 4, 4",
         {PairRegion, 2, 4, 4},
         2,
         -1,
         {false, false, true, false, false, false}},
        {"pairing on: 2, 4, 2",
         {PairRegion, 2, 4, 2},
         4,
         -1,
         {false, false, false, false, true, false}},
        {"pairing on: 2, 4, 5",
         {PairRegion, 2, 4, 5},
         5,
         4,
         {false, false, false, false, true, true}},
        {"pairing turned off drops the secondary",
         {PairRegion, 2, 4, PairRegion},
         4,
         -1,
         {false, false, false, false, true, false}},
        {"pairing turned on keeps a lone tool",
         {2, PairRegion},
         2,
         -1,
         {false, false, true, false, false, false}},
    };
    for (const Sequence& s : cases) {
        form.PrimaryTool = form.SecondaryTool = -1;
        // Lit also holds the switches, so clearing it turns pairing off; left on, the PairRegion
        // click that opens the next case would turn it off instead of on.
        form.Lit = {};
        for (int r : s.regions) ClickRegion(r);
        EXPECT_EQ(form.PrimaryTool, s.primary) << s.name;
        EXPECT_EQ(form.SecondaryTool, s.secondary) << s.name;
        EXPECT_EQ(Marks(), s.marks) << s.name;
    }
}

TEST_F(PaletteInput, SelectionSurvivesPageTurnsWithoutMarks) {
    ClickRegion(3);
    ClickRegion(NextPageRegion);
    EXPECT_EQ(form.Page, 1);
    EXPECT_EQ(form.PrimaryTool, 3);
    EXPECT_EQ(Marks(), (std::array<bool, 6>{}));
    ClickRegion(1);  // tool 7 on page 1
    EXPECT_EQ(form.PrimaryTool, 7);
    ClickRegion(PrevPageRegion);
    EXPECT_EQ(form.Page, 0);
    // Pairing is off, so tool 7 replaced tool 3 and page 0 has no mark left, even though its own
    // cell 3 was clicked earlier.
    EXPECT_EQ(Marks(), (std::array<bool, 6>{}));
    ClickRegion(NextPageRegion);
    EXPECT_EQ(Marks(), (std::array<bool, 6>{false, true, false, false, false, false}));
}

// With 3 pages, back from 0 gives 2, then 1, and forward from 1 gives 2, then 0.
TEST_F(PaletteInput, PagesWrapBothWaysAtPageCountAndTurnOnThePress) {
    form.PageCount = 3;
    Press(Centre(PrevPageRegion));
    EXPECT_EQ(form.Page, 2);  // before the release
    Release(Centre(PrevPageRegion));
    ClickRegion(PrevPageRegion);
    EXPECT_EQ(form.Page, 1);
    ClickRegion(NextPageRegion);
    ClickRegion(NextPageRegion);
    EXPECT_EQ(form.Page, 0);
}

// A PageCount of 0 leaves nothing to wrap around, so both arrows must keep Page at 0 and the title
// of page 0 stays on the face.
TEST_F(PaletteInput, PageTurnsWaitForThePageCount) {
    form.PageCount = 0;
    ClickRegion(PrevPageRegion);
    EXPECT_EQ(form.Page, 0);
    ClickRegion(NextPageRegion);
    EXPECT_EQ(form.Page, 0);
    EXPECT_EQ(FacePixel(110, 5), Enc(PageTag(0), 0, 80));
}

// A cell is selected only when the release lands on the cell that was pressed. The first three
// presses on cell 2 end on another cell, outside the window, and on cell 1 without a move.
TEST_F(PaletteInput, PressOnACellReleasedElsewhereSelectsNothing) {
    Press(Centre(2));
    MoveTo(Centre(3));
    Release(Centre(3));
    Press(Centre(2));
    MoveTo({500, 300});  // outside the palette: still delivered to it
    Release({500, 300});
    Press(Centre(2));
    Release(Centre(1));  // a release without a move to it
    EXPECT_EQ(form.PrimaryTool, -1);
    EXPECT_FALSE(form.Lit[2]);
    // Coming back over the pressed cell before the release selects it.
    Press(Centre(2));
    MoveTo({500, 300});
    MoveTo(Centre(2));
    Release(Centre(2));
    EXPECT_EQ(form.PrimaryTool, 2);
}

TEST_F(PaletteInput, OnlyTheLeftButtonActsOnRegions) {
    ClickRegion(2);
    ClickRegion(2, Qt::RightButton);
    ClickRegion(Variant1Region, Qt::RightButton);
    ClickRegion(NextPageRegion, Qt::RightButton);
    ClickRegion(SizeRegion, Qt::RightButton);
    EXPECT_EQ(form.PrimaryTool, 2);
    EXPECT_FALSE(form.Lit[Variant1Region]);
    EXPECT_EQ(form.Page, 0);
    // A press at the centre of the slider, x 74, would give position 74 - 14 = 60; 53 is the
    // starting value, so the right button left it alone.
    EXPECT_EQ(form.SizePos, 53);
}

TEST_F(PaletteInput, RightReleaseOverSaveAfterALeftClickDoesNothing) {
    int saves = 0;
    form.OnSaveRequest = [&](TToolForm&) { ++saves; };
    prompts.dialogs.push_back([](plm::FileDialog& d) {
        d.FileName = QStringLiteral("/tmp/a");
        return true;
    });
    // A second answer is queued so that an unwanted second dialog would run and show up in the
    // counts.
    prompts.dialogs.push_back([](plm::FileDialog&) { return true; });
    ClickRegion(SaveRegion);
    ClickRegion(SaveRegion, Qt::RightButton);
    QTest::mouseRelease(&form, Qt::RightButton, {}, Centre(SaveRegion));
    EXPECT_EQ(prompts.dialogsRun.size(), 1u);
    EXPECT_EQ(saves, 1);
}

TEST_F(PaletteInput, AnyReleaseEndsDrags) {
    Press(Centre(SizeRegion));
    // The left button is still down here; the right button's release alone must end the drag.
    QTest::mousePress(&form, Qt::RightButton, {}, Centre(SizeRegion));
    QTest::mouseRelease(&form, Qt::RightButton, {}, Centre(SizeRegion));
    EXPECT_FALSE(form.DraggingSize);
    const int pos = form.SizePos;
    MoveTo({20, 98});
    EXPECT_EQ(form.SizePos, pos);
    Release({20, 98});
}

struct ScaleCase {
    bool opacity;
    int set, pos, get;
};

// Positions run from 0 to 120 over sizes 20 to 200 and opacities 5 to 255, with values outside
// clamped and fractions cut. Size 100 gives 80 * 120 / 180 = 53.3, so 53, which reads back as 20 +
// 53 * 180 / 120 = 99.5, so 99: a value set need not come back unchanged.
TEST_F(PaletteInput, ValueScales) {
    const ScaleCase cases[] = {
        {false, 100, 53, 99},  {true, 255, 120, 255},  {true, 253, 119, 252},
        {true, 5, 0, 5},       {true, 4, 0, 5},        {true, -30, 0, 5},
        {true, 256, 120, 255}, {true, 130, 60, 130},   {false, 20, 0, 20},
        {false, 19, 0, 20},    {false, 200, 120, 200}, {false, 1000, 120, 200},
    };
    for (const ScaleCase& c : cases) {
        if (c.opacity) {
            form.SetOpacity(c.set);
            EXPECT_EQ(form.OpacityPos, c.pos) << "SetOpacity(" << c.set << ")";
            EXPECT_EQ(form.GetOpacity(), c.get) << "SetOpacity(" << c.set << ")";
        } else {
            form.SetBrushSize(c.set);
            EXPECT_EQ(form.SizePos, c.pos) << "SetBrushSize(" << c.set << ")";
            EXPECT_EQ(form.GetBrushSize(), c.get) << "SetBrushSize(" << c.set << ")";
        }
    }
}

TEST_F(PaletteInput, StartsAtFullOpacityAndSize99) {
    plm::test::ScriptedPrompts p;
    TToolForm fresh(p);
    EXPECT_EQ(fresh.OpacityPos, 120);
    EXPECT_EQ(fresh.SizePos, 53);
    EXPECT_EQ(fresh.HoverRegion, 0);
    EXPECT_EQ(fresh.PrimaryTool, -1);
    // Without its bitmaps it would show black: the main window shows it once they are loaded.
    EXPECT_FALSE(fresh.isVisible());
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("ToolBox"));
    EXPECT_EQ(fresh.size(), QSize(368, 120));
    const Qt::WindowFlags flags = fresh.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Qt::Tool shares bits with other window types, so the whole type field is compared instead of
    // one flag.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
}

// A press puts the thumb's centre under the pointer (x − 14), a drag follows it anywhere, even
// outside the palette, and the release ends it.
struct SliderCase {
    int region, pressX, dragX, pressPos, dragPos;
};

// Positions are clamped to 0 to 120: x 135 gives 121, so 120, and x 12 gives -2, so 0.
TEST_F(PaletteInput, SliderPressesAndDrags) {
    const SliderCase cases[] = {
        {OpacityRegion, 12, 135, 0, 120}, {OpacityRegion, 135, 12, 120, 0},
        {OpacityRegion, 74, -50, 60, 0},  {OpacityRegion, 20, 400, 6, 120},
        {SizeRegion, 12, 135, 0, 120},    {SizeRegion, 135, 80, 120, 66},
        {SizeRegion, 15, 14, 1, 0},
    };
    int sizeEvents = 0;
    form.OnBrushSizeChange = [&](TToolForm& f) {
        EXPECT_EQ(&f, &form);
        ++sizeEvents;
    };
    for (const SliderCase& c : cases) {
        const bool opacity = c.region == OpacityRegion;
        const int y = RegionRect(c.region).top + 5;
        const int eventsBefore = sizeEvents;
        int& pos = opacity ? form.OpacityPos : form.SizePos;
        Press({c.pressX, y});
        EXPECT_EQ(pos, c.pressPos) << "press at " << c.pressX;
        MoveTo({c.dragX, y});
        EXPECT_EQ(pos, c.dragPos) << "drag to " << c.dragX;
        Release({c.dragX, y});
        MoveTo({c.pressX, y});
        EXPECT_EQ(pos, c.dragPos) << "after the release";
        // One event for the press and one for the drag, even if the position stays the same: the
        // second size case presses at 120, where the first one ended. Moving the opacity slider
        // raises none.
        EXPECT_EQ(sizeEvents - eventsBefore, opacity ? 0 : 2);
    }
    EXPECT_EQ(form.GetBrushSize(), 20);
}

// The switches add 1, 2 and 4, so 1 and 4 together give 5; the pairing switch adds nothing.
TEST_F(PaletteInput, VariantNumberFromTheThreeSwitches) {
    struct Case {
        std::vector<int> switches;
        int variant;
    };
    const Case cases[] = {{{}, 0},
                          {{Variant1Region}, 1},
                          {{Variant2Region}, 2},
                          {{Variant4Region}, 4},
                          {{Variant1Region, Variant4Region}, 5},
                          {{Variant1Region, Variant2Region, Variant4Region}, 7},
                          {{PairRegion}, 0}};
    for (const Case& c : cases) {
        for (int r : c.switches) ClickRegion(r);
        EXPECT_EQ(form.VariantNumber(), c.variant);
        // Clicking the same switches again turns them off, so each case starts from 0.
        for (int r : c.switches) ClickRegion(r);
        EXPECT_EQ(form.VariantNumber(), 0);
    }
}

TEST_F(PaletteInput, OpenButtonRaisesOpenRequestOnRelease) {
    ClickRegion(OpenRegion);  // unset: nothing happens
    int opens = 0;
    form.OnOpenRequest = [&](TToolForm& f) {
        EXPECT_EQ(&f, &form);
        ++opens;
    };
    Press(Centre(OpenRegion));
    EXPECT_EQ(opens, 0);
    Release(Centre(OpenRegion));
    EXPECT_EQ(opens, 1);
    // Released over the other button, the press triggers neither: no open request and no save
    // dialog.
    Press(Centre(OpenRegion));
    MoveTo(Centre(SaveRegion));
    Release(Centre(SaveRegion));
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(prompts.dialogsRun.empty());
}

TEST_F(PaletteInput, DialogsAsSetUp) {
    EXPECT_EQ(form.Dialogs().Open().Title, QStringLiteral("画像ファイルを開く"));
    EXPECT_EQ(form.Dialogs().Open().Filter,
              QStringLiteral("ビットマップイメージ(*.bmp)|*.bmp|JPEGイメージ(*.jpg;*.jpeg)|*.jpg;*.jpeg|"
                             "全てのファイル|*.jpg;*.jpeg;*.bmp;*.png;*.webp|PNGイメージ(*.png)|*.png|"
                             "WebPイメージ(*.webp)|*.webp"));
    EXPECT_EQ(form.Dialogs().Open().NameFilters().size(), 5);
    // Filter indexes count from 1, a label and its pattern being one entry: 3 is the entry for all
    // files.
    EXPECT_EQ(form.Dialogs().Open().FilterIndex, 3);
    EXPECT_FALSE(form.Dialogs().Open().IsSave);
    EXPECT_EQ(form.Dialogs().Save().Title, QStringLiteral("画像ファイルを保存する"));
    EXPECT_EQ(form.Dialogs().Save().Filter,
              QStringLiteral(
                  "ビットマップイメージ(*.bmp)|*.bmp|JPEGイメージ(*.jpg;*.jpeg)|*.jpg;*.jpeg|"
                  "PNGイメージ(*.png)|*.png|WebPイメージ(*.webp)|*.webp|"
                  "アニメーションWebP(*.webp)|*.webp|アニメーションPNG(*.png)|*.png|"
                  "アニメーションGIF(*.gif)|*.gif"));
    EXPECT_EQ(form.Dialogs().Save().FilterIndex, 2);
    EXPECT_TRUE(form.Dialogs().Save().IsSave);
}

// Cases share one form and run in order, so a cancelled one expects the name left by the case
// before.
struct SaveCase {
    bool confirm;
    int filter;
    const char* chosen;
    const char* expected;  // Dialogs().Save().FileName afterwards
};

// The name gets the chosen filter's extension unless it already ends in one that filter accepts,
// in upper or lower case: photo.jpg under filter 1 becomes photo.jpg.bmp, but .JPEG under filter 2
// stays.
TEST_F(PaletteInput, SaveButtonRunsTheDialogAndRaisesOnlyWhenConfirmed) {
    const SaveCase cases[] = {
        {true, 2, "/tmp/photo", "/tmp/photo.jpg"},
        {true, 1, "/tmp/photo.jpg", "/tmp/photo.jpg.bmp"},
        {true, 2, "/tmp/写真.JPEG", "/tmp/写真.JPEG"},
        {true, 3, "/tmp/shot.bmp", "/tmp/shot.bmp.png"},
        {true, 3, "/tmp/shot.PNG", "/tmp/shot.PNG"},
        {true, 2, "/tmp/写真", "/tmp/写真.jpg"},
        {false, 1, "/tmp/cancelled", "/tmp/写真.jpg"},
    };
    std::vector<QString> saved;
    form.OnSaveRequest = [&](TToolForm& f) { saved.push_back(f.Dialogs().Save().FileName); };
    int confirmed = 0;
    for (const SaveCase& c : cases) {
        prompts.dialogs.push_back([c](plm::FileDialog& d) {
            if (!c.confirm) return false;
            d.FileName = QString::fromUtf8(c.chosen);
            d.FilterIndex = c.filter;
            return true;
        });
        ClickRegion(SaveRegion);
        if (c.confirm) ++confirmed;
        // Stops the test before saved.back() could be read from an empty list.
        ASSERT_EQ(saved.size(), static_cast<std::size_t>(confirmed)) << c.chosen;
        EXPECT_EQ(form.Dialogs().Save().FileName, QString::fromUtf8(c.expected)) << c.chosen;
        if (c.confirm) {
            EXPECT_EQ(saved.back(), QString::fromUtf8(c.expected));
        }
    }
    ASSERT_EQ(prompts.dialogsRun.size(), std::size(cases));
    EXPECT_EQ(prompts.dialogsRun[0].Title, QStringLiteral("画像ファイルを保存する"));
    EXPECT_EQ(prompts.dialogsRun[0].FilterIndex, 2);
    // The dialog starts from the name chosen last.
    EXPECT_EQ(prompts.dialogsRun[1].FileName, QStringLiteral("/tmp/photo.jpg"));
}

}  // namespace
}  // namespace palette_test
