#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QSet>

#include "palette/PaletteAccessible.h"
#include "tests/palette/PaletteFixture.h"

namespace palette_test {
namespace {

using PaletteWindow = PaletteTest;

// Moves of top-level windows may be confirmed by the platform later; wait for them.
bool SettlesAt(const QWidget& w, QPoint target) {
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
    ASSERT_TRUE(SettlesAt(form, {225, 110}));
    // Partly off the screen, through a point outside the palette.
    MoveTo(grip + QPoint(-400, -200));
    ASSERT_TRUE(SettlesAt(form, {-175, -90}));
    Release(grip + QPoint(-400, -200));
    EXPECT_FALSE(form.Dragging);
    MoveTo(grip);
    EXPECT_EQ(form.pos(), QPoint(-175, -90));
    EXPECT_EQ(form.DownX, grip.x());
}

TEST_F(PaletteWindow, PressesOnRegionsDoNotDragTheWindow) {
    prompts.dialogs.push_back([](plm::FileDialog&) { return false; });
    for (int region = 0; region < RegionCount; ++region) {
        Press(Centre(region));
        EXPECT_FALSE(form.Dragging) << "region " << region;
        Release(Centre(region));
    }
}

// A click that arrives without a move to its position still acts where it happens.
TEST_F(PaletteWindow, ClickWithoutAPrecedingMoveActsWhereItIs) {
    QTest::mouseClick(&form, Qt::LeftButton, {}, Centre(5));
    EXPECT_EQ(form.PrimaryTool, 5);
    EXPECT_EQ(form.HoverRegion, 5);
}

QAccessibleInterface* Palette(TToolForm& form) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&form);
    EXPECT_NE(iface, nullptr);
    return iface;
}

TEST_F(PaletteWindow, EveryRegionHasItsOwnJapaneseName) {
    QAccessibleInterface* palette = Palette(form);
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->childCount(), RegionCount);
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
    EXPECT_EQ(palette->child(OpenRegion)->valueInterface(), nullptr);

    int sizeEvents = 0;
    form.OnBrushSizeChange = [&](TToolForm&) { ++sizeEvents; };
    size->valueInterface()->setCurrentValue(200);
    EXPECT_EQ(form.GetBrushSize(), 200);
    EXPECT_EQ(sizeEvents, 1);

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

}  // namespace
}  // namespace palette_test
