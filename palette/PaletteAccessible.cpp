/*
 * Makes the regions painted on the tool palette visible to assistive technology, although they are
 * not widgets. Once the factory is installed, Qt gets a PaletteAccessible for the form, and that
 * creates a RegionAccessible for a region when it is first asked for. The region number is also
 * the child index, the key for names and tips, and the index into the form's Lit. Regions keep no
 * copy of the state: they read the form on each call, and slider changes go back through its
 * setters. The name and tip functions stand apart, so other code can use the same texts.
 */
#include "palette/PaletteAccessible.h"

#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <array>

#include "palette/TToolForm.h"

// A cell's label counts from one, so region 4 reads as 5. The translation context is spelled out
// in each call because a free function has no tr() of its own. An unknown region gives an empty
// string.
QString RegionAccessibleName(int n) {
    if (IsCellRegion(n)) {
        return QCoreApplication::translate("PaletteAccessible", "ツール %1").arg(n + 1);
    }
    switch (n) {
        case PrevPageRegion:
            return QCoreApplication::translate("PaletteAccessible", "前のページ");
        case NextPageRegion:
            return QCoreApplication::translate("PaletteAccessible", "次のページ");
        // The switch labels are weights, not positions: 4 and 1 switched on add up to variant 5.
        case Variant4Region:
            return QCoreApplication::translate("PaletteAccessible", "バリエーション %1")
                .arg(4);
        case Variant2Region:
            return QCoreApplication::translate("PaletteAccessible", "バリエーション %1")
                .arg(2);
        case Variant1Region:
            return QCoreApplication::translate("PaletteAccessible", "バリエーション %1")
                .arg(1);
        case OpacityRegion:
            return QCoreApplication::translate("PaletteAccessible", "透明度");
        case SizeRegion:
            return QCoreApplication::translate("PaletteAccessible", "大きさ");
        case OpenRegion:
            return QCoreApplication::translate("PaletteAccessible", "開く");
        case SaveRegion:
            return QCoreApplication::translate("PaletteAccessible", "保存");
        case PairRegion:
            return QCoreApplication::translate("PaletteAccessible", "ペア");
        default:
            return {};
    }
}

// Shows the form's own opacity number, up to 255, not a percentage.
QString OpacityValueText(int opacity) {
    return QCoreApplication::translate("PaletteAccessible", "不透明度 %1").arg(opacity);
}

QString SizeValueText(int size) {
    return QCoreApplication::translate("PaletteAccessible", "大きさ %1").arg(size);
}

// Slider tips contain the current value, so the text must be fetched anew each time it is shown.
// RegionAccessible also uses it as the description.
QString RegionToolTip(const TToolForm& form, int n) {
    if (IsCellRegion(n)) return RegionAccessibleName(n);
    switch (n) {
        case PrevPageRegion:
            return QCoreApplication::translate("PaletteAccessible",
                                               "前のページのツールを表示します");
        case NextPageRegion:
            return QCoreApplication::translate("PaletteAccessible",
                                               "次のページのツールを表示します");
        case Variant4Region:
        case Variant2Region:
        case Variant1Region:
            return RegionAccessibleName(n) +
                   QCoreApplication::translate(
                       "PaletteAccessible",
                       ": 入れたスイッチの合計 (0〜7) で模様のバリエーションを選びます");
        case OpacityRegion:
            return OpacityValueText(form.GetOpacity());
        case SizeRegion:
            return SizeValueText(form.GetBrushSize());
        case OpenRegion:
            return QCoreApplication::translate("PaletteAccessible", "画像ファイルを開きます");
        case SaveRegion:
            return QCoreApplication::translate("PaletteAccessible", "画像をファイルに保存します");
        case PairRegion:
            return QCoreApplication::translate("PaletteAccessible",
                                               "ペア: 2 つのツールを選んで一度に押します");
        default:
            return {};
    }
}

namespace {

// Role, state and the value interface all depend on these two tests; a new switch or slider has to
// be added here too.
bool IsSwitch(int n) {
    return n == Variant4Region || n == Variant2Region || n == Variant1Region || n == PairRegion;
}
bool IsSlider(int n) { return n == OpacityRegion || n == SizeRegion; }

// One region of the face. It has no object of its own; the palette's interface owns it
// through Qt's registry.
class RegionAccessible final : public QAccessibleInterface, public QAccessibleValueInterface {
public:
    RegionAccessible(TToolForm* form, int region) : form_(form), region_(region) {}

    // An accessibility client may hold the interface after the form is gone; the pointer is then
    // null, and the methods that use the form check for that.
    bool isValid() const override { return !form_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return form_ ? form_->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        // Qt caches one interface per object, so this finds the palette's existing interface
        // instead of making a second one.
        return QAccessible::queryAccessibleInterface(form_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return RegionAccessibleName(region_);
        if (t == QAccessible::Description && form_) return RegionToolTip(*form_, region_);
        if (t == QAccessible::Value && IsSlider(region_) && form_) {
            return QString::number(currentValue().toInt());
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!form_) return {};
        const plm::Rect r = RegionRect(region_);
        // RegionRect is relative to the form, while Qt expects screen coordinates; only the corner
        // needs mapping.
        return {form_->mapToGlobal(QPoint(r.left, r.top)), QSize(r.Width(), r.Height())};
    }

    QAccessible::Role role() const override {
        if (IsSlider(region_)) return QAccessible::Slider;
        if (IsSwitch(region_)) return QAccessible::CheckBox;
        return QAccessible::Button;
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!form_) return s;
        if (!form_->isVisible()) s.invisible = true;
        // The cells are toggles too: marked while they hold a selected tool.
        if (IsSwitch(region_) || IsCellRegion(region_)) {
            s.checkable = true;
            // Checked follows the lamp the form shows, so Lit must be current before a client
            // asks.
            s.checked = form_->Lit[static_cast<std::size_t>(region_)];
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        // The class always inherits the value interface, but only sliders may offer it; otherwise
        // buttons would report the brush size as their value. The cast matters because the second
        // base lies at another address than the object's start.
        if (t == QAccessible::ValueInterface && IsSlider(region_)) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return nullptr;
    }

    QVariant currentValue() const override {
        if (!form_) return {};
        // Anything but the opacity region counts as the size slider here and in the methods below,
        // which holds only because interface_cast admits sliders alone.
        return region_ == OpacityRegion ? form_->GetOpacity() : form_->GetBrushSize();
    }
    // Acts as a move of the thumb would: the size slider tells the main window.
    void setCurrentValue(const QVariant& value) override {
        if (!form_) return;
        if (region_ == OpacityRegion) {
            form_->SetOpacity(value.toInt());
        } else {
            form_->SetBrushSize(value.toInt());
            // The handler runs after the size is set, so it can read the new value from the form;
            // it may be unset, hence the test.
            if (form_->OnBrushSizeChange) form_->OnBrushSizeChange(*form_);
        }
        form_->Repaint();
    }
    // Opacity runs from 5 to 255 and brush size from 20 to 200; these limits are what clients are
    // told.
    QVariant maximumValue() const override { return region_ == OpacityRegion ? 255 : 200; }
    QVariant minimumValue() const override { return region_ == OpacityRegion ? 5 : 20; }
    QVariant minimumStepSize() const override { return 1; }

private:
    // Clears itself when the form is destroyed.
    QPointer<TToolForm> form_;
    int region_;
};

class PaletteAccessible final : public QAccessibleWidget {
public:
    explicit PaletteAccessible(TToolForm* form) : QAccessibleWidget(form, QAccessible::Window) {}
    ~PaletteAccessible() override {
        // The regions have no object whose end would remove them from Qt's registry, so they are
        // deleted here by id. An id of 0 marks a region nobody asked for.
        for (QAccessible::Id id : ids_) {
            if (id != 0) QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return RegionCount; }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= RegionCount) return nullptr;
        // A reference into the array, so the id assigned below is remembered and later calls
        // return the same interface.
        QAccessible::Id& id = ids_[static_cast<std::size_t>(index)];
        if (id == 0) {
            // Qt's registry takes ownership; the destructor above hands it back.
            id = QAccessible::registerAccessibleInterface(
                new RegionAccessible(static_cast<TToolForm*>(widget()), index));
        }
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // Compares registry ids, which need no knowledge of the interface's type; a foreign
        // interface gives -1. The const_cast is there only because uniqueId takes a non-const
        // pointer.
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (int i = 0; i < RegionCount; ++i) {
            if (ids_[static_cast<std::size_t>(i)] == id) return i;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        // The reverse of RegionAccessible::rect: screen to form coordinates. A null result for the
        // background means that no child lies there.
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const int region = RegionAt(local.x(), local.y());
        return region == BackgroundRegion ? nullptr : child(region);
    }

private:
    // Zero means not created yet; mutable because child() is const but fills it on demand.
    mutable std::array<QAccessible::Id, RegionCount> ids_{};
};

QAccessibleInterface* PaletteFactory(const QString& className, QObject* object) {
    // The match is on the class name as text, so renaming TToolForm or moving it into a namespace
    // must be repeated here. For other classes the null result lets Qt go on looking.
    if (className == QLatin1String("TToolForm") && object && object->isWidgetType()) {
        // Qt's accessibility cache owns the interfaces its factories make.
        return new PaletteAccessible(static_cast<TToolForm*>(object));
    }
    return nullptr;
}

}  // namespace

void InstallPaletteAccessibility() {
    // The static's initialiser runs once, so repeated calls do not install the factory again; the
    // comma expression merely supplies a value to store.
    static const bool installed = (QAccessible::installFactory(PaletteFactory), true);
    (void)installed;
}
