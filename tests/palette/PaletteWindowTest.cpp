/*
 * Drives the tool palette with simulated mouse input and checks the outcome in three places: the
 * form's own fields, its accessibility tree and the tooltip on screen. Regions are addressed by
 * number, and the same number picks the rectangle, the accessible child and the expected text, so
 * the numbering ties the checks together. Mouse points are in window coordinates, while accessible
 * rectangles and tooltip positions are on the screen, hence the calls to mapToGlobal. Since
 * googletest builds a fresh fixture for each test, no state carries over from one to the next.
 */
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QSet>
#include <QToolTip>

#include "palette/PaletteAccessible.h"
#include "tests/palette/PaletteFixture.h"
#include "tests/support/ShownToolTip.h"

namespace palette_test {
namespace {

using PaletteWindow = PaletteTest;

// Moves of top-level windows may be confirmed by the platform later; wait for them.
bool SettlesAt(const QWidget& w, QPoint target) {
    // Gives up after 100 waits of 5 ms, about half a second, and leaves at once when the position
    // already matches. A timeout is reported as false, so the caller decides whether to stop.
    for (int i = 0; i < 100 && w.pos() != target; ++i) QTest::qWait(5);
    return w.pos() == target;
}

TEST_F(PaletteWindow, DraggingTheBackgroundMovesTheWindowWithThePointer) {
    form.move(200, 150);
    ASSERT_TRUE(SettlesAt(form, {200, 150}));
    const QPoint grip(300, 112);  // below the switches: background
    Press(grip);
    EXPECT_TRUE(form.Dragging);
    MoveTo(grip + QPoint(25, -40));
    // The next point is again relative to the window, which has moved by now, so the offsets add
    // up: 200 + 25 = 225 and 150 - 40 = 110 here, then 225 - 400 = -175 and 110 - 200 = -90. Each
    // move has to settle before the next one is sent.
    ASSERT_TRUE(SettlesAt(form, {225, 110}));
    // Partly off the screen, through a point outside the palette.
    MoveTo(grip + QPoint(-400, -200));
    ASSERT_TRUE(SettlesAt(form, {-175, -90}));
    Release(grip + QPoint(-400, -200));
    EXPECT_FALSE(form.Dragging);
    MoveTo(grip);
    EXPECT_EQ(form.pos(), QPoint(-175, -90));
    // The press point outlives the drag: neither the moves nor the release overwrite it.
    EXPECT_EQ(form.DownX, grip.x());
}

TEST_F(PaletteWindow, PressesOnRegionsDoNotDragTheWindow) {
    // Queues an answer of false for a file dialog, since the loop also clicks the open and save
    // regions.
    prompts.dialogs.push_back([](plm::FileDialog&) { return false; });
    for (int region = 0; region < RegionCount; ++region) {
        Press(Centre(region));
        EXPECT_FALSE(form.Dragging) << "region " << region;
        // Lets the button go again, so that the next region starts from a fresh press.
        Release(Centre(region));
    }
}

// A click that arrives without a move to its position still acts where it happens.
TEST_F(PaletteWindow, ClickWithoutAPrecedingMoveActsWhereItIs) {
    QTest::mouseClick(&form, Qt::LeftButton, {}, Centre(5));
    EXPECT_EQ(form.PrimaryTool, 5);
    EXPECT_EQ(form.HoverRegion, 5);
}

// ASSERT_NE needs a function returning void, so a null interface is only recorded here; callers
// assert again before they use the pointer.
QAccessibleInterface* Palette(TToolForm& form) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&form);
    EXPECT_NE(iface, nullptr);
    return iface;
}

TEST_F(PaletteWindow, EveryRegionHasItsOwnJapaneseName) {
    QAccessibleInterface* palette = Palette(form);
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->childCount(), RegionCount);
    // Equal names collapse in the set, so its size reaches RegionCount only when no two regions
    // share one.
    QSet<QString> names;
    for (int n = 0; n < RegionCount; ++n) {
        QAccessibleInterface* child = palette->child(n);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child, palette->child(n));  // the same interface every time
        EXPECT_EQ(palette->indexOfChild(child), n);
        EXPECT_EQ(child->parent(), palette);
        const QString name = child->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << n;
        names.insert(name);
        // The right and bottom edges lie outside the region. QRect is therefore built from a
        // corner and a size, as its own right() and bottom() are inclusive.
        const plm::Rect r = RegionRect(n);
        EXPECT_EQ(child->rect(),
                  QRect(form.mapToGlobal(QPoint(r.left, r.top)), QSize(r.Width(), r.Height())));
    }
    EXPECT_EQ(names.size(), RegionCount);
    EXPECT_EQ(palette->child(OpenRegion)->text(QAccessible::Name), QStringLiteral("開く"));
    EXPECT_EQ(palette->child(SaveRegion)->text(QAccessible::Name), QStringLiteral("保存"));
    EXPECT_EQ(palette->child(0)->text(QAccessible::Name), QStringLiteral("ツール 1"));
    EXPECT_EQ(palette->child(Variant4Region)->text(QAccessible::Name),
              QStringLiteral("バリエーション 4"));
    // The way back: a screen point inside the save region must lead to the same child that the
    // index gives.
    const QRect save = palette->child(SaveRegion)->rect();
    EXPECT_EQ(palette->childAt(save.center().x(), save.center().y()), palette->child(SaveRegion));
}

TEST_F(PaletteWindow, SlidersReportValuesAndSwitchesTheirState) {
    QAccessibleInterface* palette = Palette(form);
    ASSERT_NE(palette, nullptr);
    QAccessibleInterface* opacity = palette->child(OpacityRegion);
    QAccessibleInterface* size = palette->child(SizeRegion);
    EXPECT_EQ(opacity->role(), QAccessible::Slider);
    ASSERT_NE(opacity->valueInterface(), nullptr);
    EXPECT_EQ(opacity->valueInterface()->currentValue().toInt(), 255);
    EXPECT_EQ(size->valueInterface()->currentValue().toInt(), 99);
    // A region without a value offers no value interface, which is how a client tells it from a
    // slider.
    EXPECT_EQ(palette->child(OpenRegion)->valueInterface(), nullptr);

    int sizeEvents = 0;
    // Setting the value through accessibility has to change the form and notify its owner exactly
    // once; a silent change or a doubled event fails the count.
    form.OnBrushSizeChange = [&](TToolForm&) { ++sizeEvents; };
    size->valueInterface()->setCurrentValue(200);
    EXPECT_EQ(form.GetBrushSize(), 200);
    EXPECT_EQ(sizeEvents, 1);

    // The interface is fetched once and asked again after the click, so its state must be read
    // live from the form and not kept from the time of the query.
    QAccessibleInterface* pair = palette->child(PairRegion);
    EXPECT_EQ(pair->role(), QAccessible::CheckBox);
    EXPECT_TRUE(pair->state().checkable);
    EXPECT_FALSE(pair->state().checked);
    ClickRegion(PairRegion);
    EXPECT_TRUE(pair->state().checked);
    ClickRegion(3);
    EXPECT_TRUE(palette->child(3)->state().checked);
    EXPECT_FALSE(palette->child(2)->state().checked);
}

// What the pointer rests on says what it is beside the pointer, and the accessibility tree
// describes it the same way; the background says nothing.
TEST_F(PaletteWindow, HoveringARegionShowsWhatItIsOrDoes) {
    // Regions count from 0 but the tool names count from 1, so region 5 is announced as tool 6.
    const struct {
        int region;
        const char* tip;
    } cases[] = {
        {0, "ツール 1"},
        {5, "ツール 6"},
        {PrevPageRegion, "前のページのツールを表示します"},
        {NextPageRegion, "次のページのツールを表示します"},
        {Variant1Region, "バリエーション 1: 入れたスイッチの合計 (0〜7) で模様のバリエーションを選びます"},
        {Variant4Region, "バリエーション 4: 入れたスイッチの合計 (0〜7) で模様のバリエーションを選びます"},
        {PairRegion, "ペア: 2 つのツールを選んで一度に押します"},
        {OpenRegion, "画像ファイルを開きます"},
        {SaveRegion, "画像をファイルに保存します"},
        {OpacityRegion, "不透明度 255"},
        {SizeRegion, "大きさ 99"},
    };
    QAccessibleInterface* palette = Palette(form);
    ASSERT_NE(palette, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        const QPoint at = Centre(c.region);
        MoveTo(at);
        // Sent by hand in place of resting the pointer until Qt asks for the tip. The event
        // carries the point twice, in window and in screen coordinates.
        QHelpEvent rest(QEvent::ToolTip, at, form.mapToGlobal(at));
        QApplication::sendEvent(&form, &rest);
        QWidget* tip = testsupport::ShownToolTip();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.tip));
        EXPECT_TRUE(testsupport::BesidePointer(tip, form.mapToGlobal(at)));
        EXPECT_EQ(palette->child(c.region)->text(QAccessible::Description), QString::fromUtf8(c.tip));
    }
    const QPoint background(100, 112);  // no region there
    MoveTo(background);
    QHelpEvent rest(QEvent::ToolTip, background, form.mapToGlobal(background));
    QApplication::sendEvent(&form, &rest);
    // The tip of the last case is still up when the pointer reaches the background, and Qt may
    // take a moment to hide it, so this waits up to 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([] { return testsupport::ShownToolTip() == nullptr; }, 5000));
}

// A slider being dragged shows its value beside the pointer as it changes, from its lowest
// to its highest, and stops showing it when let go.
TEST_F(PaletteWindow, DraggingASliderShowsItsValue) {
    const struct {
        int region;
        const char* low;
        const char* high;
    } sliders[] = {{OpacityRegion, "不透明度 5", "不透明度 255"}, {SizeRegion, "大きさ 20", "大きさ 200"}};
    for (const auto& s : sliders) {
        SCOPED_TRACE(s.low);
        const plm::Rect r = RegionRect(s.region);
        // The last column inside the slider is right - 1, as the right edge is exclusive; it must
        // already give the highest value.
        const QPoint left(r.left, (r.top + r.bottom) / 2), right(r.right - 1, left.y());
        // The press alone sets the lowest value and shows the tip; no help event is sent in this
        // test.
        Press(left);
        ASSERT_NE(testsupport::ShownToolTip(), nullptr);
        EXPECT_EQ(QToolTip::text(), QString::fromUtf8(s.low));
        QTest::mouseMove(&form, right);
        QWidget* tip = testsupport::ShownToolTip();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(QToolTip::text(), QString::fromUtf8(s.high));
        EXPECT_TRUE(testsupport::BesidePointer(tip, form.mapToGlobal(right)));
        Release(right);
        EXPECT_TRUE(QTest::qWaitFor([] { return testsupport::ShownToolTip() == nullptr; }, 5000));
    }
}

}  // namespace
}  // namespace palette_test
