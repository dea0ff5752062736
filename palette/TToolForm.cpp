#include "palette/TToolForm.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWindow>

#include "palette/PaletteAccessible.h"
#include "palette/ValueToolTip.h"
#include "platform/qt/UnpaintedColour.h"

namespace {

// Icons and strips on a page bitmap.
constexpr int IconWidth = 42;
constexpr int IconHeight = 40;
constexpr int StripHeight = 12;  // the lit strip below a marked cell
// The lit look of any face rectangle sits this far below it on the skin.
constexpr int LitOffset = 120;
constexpr plm::Rect TitleStrip{0, 80, 252, 91};
constexpr int TitleX = 110;
constexpr int TitleY = 5;
constexpr plm::Rect Thumb{0, 0, 6, 12};

void DrawLit(plm::Surface& face, const plm::Surface& skin, int region) {
    const plm::Rect r = RegionRect(region);
    plm::CopyRect(face, r.left, r.top, skin,
                  {r.left, r.top + LitOffset, r.right, r.bottom + LitOffset});
}

}  // namespace

TToolForm::TToolForm(plm::Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      prompts_(prompts) {
    setWindowTitle(QStringLiteral("ToolBox"));
    setFixedSize(PaletteWidth, PaletteHeight);
    setMouseTracking(true);
    // The face covers every pixel, so Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Its tooltips show while the main window is the active one, as they must for a palette.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    SetOpacity(255);
    SetBrushSize(100);

    InstallPaletteAccessibility();
}

TToolForm::~TToolForm() = default;

int TToolForm::GetOpacity() const { return PosToOpacity(OpacityPos); }
int TToolForm::GetBrushSize() const { return PosToBrushSize(SizePos); }
void TToolForm::SetOpacity(int opacity) { OpacityPos = OpacityToPos(opacity); }
void TToolForm::SetBrushSize(int size) { SizePos = BrushSizeToPos(size); }

int TToolForm::VariantNumber() const {
    return (Lit[Variant1Region] ? 1 : 0) + (Lit[Variant2Region] ? 2 : 0) +
           (Lit[Variant4Region] ? 4 : 0);
}

void TToolForm::SelectTool(int t) {
    if (t == PrimaryTool || t == SecondaryTool) {
        if (t == PrimaryTool) PrimaryTool = SecondaryTool;
        SecondaryTool = -1;
    } else {
        SecondaryTool = PrimaryTool;
        PrimaryTool = t;
    }
    if (!Lit[PairRegion]) SecondaryTool = -1;
    MarkCells();
    Repaint();
}

void TToolForm::MarkCells() {
    for (int i = 0; i < 6; ++i) {
        const int t = Page * 6 + i;
        Lit[static_cast<std::size_t>(i)] = t == PrimaryTool || t == SecondaryTool;
    }
}

void TToolForm::FormMouseMove(int x, int y, QPoint globalPos) {
    if (Dragging) {
        move(globalPos - QPoint(DownX, DownY));
        return;
    }
    DownX = x;
    DownY = y;
    const int region = RegionAt(x, y);
    if (DraggingOpacity) {
        OpacityPos = ThumbPosAt(x);
        ShowSliderValue(globalPos);
        Repaint();
    }
    if (DraggingSize) {
        SizePos = ThumbPosAt(x);
        Raise(OnBrushSizeChange);
        ShowSliderValue(globalPos);
        Repaint();
    }
    if (region != HoverRegion) {
        const int old = HoverRegion;
        HoverRegion = region;
        if (HasHoverLook(old) || HasHoverLook(region)) Repaint();
    }
}

void TToolForm::FormMouseDown(Qt::MouseButton button, int x, int y) {
    DownX = x;
    DownY = y;
    if (button != Qt::LeftButton) return;
    PressRegion = HoverRegion;
    switch (PressRegion) {
        case BackgroundRegion:
            Dragging = true;
            break;
        case PrevPageRegion:
            TurnPage(-1);
            break;
        case NextPageRegion:
            TurnPage(+1);
            break;
        case OpacityRegion:
            DraggingOpacity = true;
            OpacityPos = ThumbPosAt(x);
            ShowSliderValue(mapToGlobal(QPoint(x, y)));
            Repaint();
            break;
        case SizeRegion:
            DraggingSize = true;
            SizePos = ThumbPosAt(x);
            Raise(OnBrushSizeChange);
            ShowSliderValue(mapToGlobal(QPoint(x, y)));
            Repaint();
            break;
        default:
            break;
    }
}

void TToolForm::FormMouseUp(Qt::MouseButton button) {
    // The value was shown while it changed.
    if (DraggingOpacity || DraggingSize) HideValueToolTip();
    Dragging = false;
    DraggingOpacity = false;
    DraggingSize = false;
    // Only the left button presses regions; another button's release must not repeat the
    // last left press's action.
    if (button != Qt::LeftButton || HoverRegion != PressRegion) return;
    const int region = PressRegion;
    if (IsCellRegion(region)) {
        SelectTool(Page * 6 + region);
        return;
    }
    switch (region) {
        case Variant4Region:
        case Variant2Region:
        case Variant1Region:
            Lit[static_cast<std::size_t>(region)] = !Lit[static_cast<std::size_t>(region)];
            Repaint();
            break;
        case OpenRegion:
            Raise(OnOpenRequest);
            break;
        case SaveRegion:
            if (RunSaveDialog()) Raise(OnSaveRequest);
            break;
        case PairRegion:
            Lit[PairRegion] = !Lit[PairRegion];
            if (!Lit[PairRegion]) SecondaryTool = -1;
            MarkCells();
            Repaint();
            break;
        default:
            break;
    }
}

void TToolForm::TurnPage(int step) {
    // Before loading has set the page count there is no page to turn to.
    if (PageCount <= 0) return;
    Page += step;
    if (Page < 0) Page = PageCount - 1;
    if (Page >= PageCount) Page = 0;
    MarkCells();
    Repaint();
}

bool TToolForm::RunSaveDialog() {
    return dialogs_.ChooseSave(prompts_, this, parentWidget(), ReplaceNote).has_value();
}

void TToolForm::Raise(const std::function<void(TToolForm&)>& handler) {
    if (handler) handler(*this);
}

plm::Surface TToolForm::RenderFace() const {
    plm::Surface face(PaletteWidth, PaletteHeight);
    static const plm::Surface NoPage;
    const plm::Surface& page = Page >= 0 && Page < static_cast<int>(PageBitmaps.size())
                                   ? PageBitmaps[static_cast<std::size_t>(Page)]
                                   : NoPage;

    plm::CopySurface(face, 0, 0, Skin);
    for (int i = 0; i < 6; ++i) {
        const plm::Rect cell = RegionRect(i);
        const int iconLeft = IconWidth * i;
        if (Lit[static_cast<std::size_t>(i)]) {
            plm::CopyRect(face, cell.left, cell.top, page,
                          {iconLeft, IconHeight, iconLeft + IconWidth, 2 * IconHeight});
            plm::CopyRect(face, cell.left, cell.bottom, Skin,
                          {cell.left, cell.bottom + LitOffset, cell.right,
                           cell.bottom + LitOffset + StripHeight});
        } else {
            plm::CopyRect(face, cell.left, cell.top, page,
                          {iconLeft, 0, iconLeft + IconWidth, IconHeight});
        }
    }
    plm::CopyRect(face, TitleX, TitleY, page, TitleStrip);
    if (HoverRegion == NextPageRegion || HoverRegion == PrevPageRegion) {
        DrawLit(face, Skin, HoverRegion);
    }
    for (int region : {Variant4Region, Variant2Region, Variant1Region, PairRegion}) {
        if (Lit[static_cast<std::size_t>(region)]) DrawLit(face, Skin, region);
    }
    const plm::Rect opacity = RegionRect(OpacityRegion);
    const plm::Rect size = RegionRect(SizeRegion);
    plm::CopyRect(face, opacity.left + OpacityPos, opacity.top, TrackImageList, Thumb);
    plm::CopyRect(face, size.left + SizePos, size.top, TrackImageList, Thumb);
    if (HoverRegion == OpenRegion || HoverRegion == SaveRegion) {
        DrawLit(face, Skin, HoverRegion);
    }
    return face;
}

void TToolForm::Repaint() { update(); }

void TToolForm::showEvent(QShowEvent* event) {
    // Until its first paint the window shows the skin's colour, not what was on the screen.
    SetUnpaintedColour(*this, Skin.Empty() ? 0 : Skin.Pixel(0, 0));
    QWidget::showEvent(event);
}

void TToolForm::paintEvent(QPaintEvent*) {
    const plm::Surface face = RenderFace();
    // XRGB8888 rows are Qt's RGB32 layout; the top byte is ignored as alpha.
    const QImage image(reinterpret_cast<const uchar*>(face.Row(0)), face.Width(), face.Height(),
                       face.Width() * 4, QImage::Format_RGB32);
    QPainter painter(this);
    // On a HiDPI screen each art pixel is a crisp block; hit-testing stays in art pixels,
    // which are Qt's logical pixels here.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(0, 0, image);
}

void TToolForm::FollowPointer(QMouseEvent* event) {
    const QPoint local = event->position().toPoint();
    if (lastPointer_ != local) {
        lastPointer_ = local;
        FormMouseMove(local.x(), local.y(), event->globalPosition().toPoint());
    }
}

void TToolForm::ShowSliderValue(QPoint globalPos) {
    const QString text =
        DraggingOpacity ? OpacityValueText(GetOpacity()) : SizeValueText(GetBrushSize());
    ShowValueToolTip(globalPos, text, this);
}

bool TToolForm::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    // While a slider is dragged its value is what shows; a rest noted before the press (Qt
    // sends it late, from where the pointer was then) changes nothing.
    if (DraggingOpacity || DraggingSize || Dragging) return true;
    // The face is drawn, not made of widgets: the tooltip is the region's under the pointer,
    // and goes when the pointer leaves that region.
    const auto* help = static_cast<QHelpEvent*>(event);
    const int region = RegionAt(help->pos().x(), help->pos().y());
    const QString text = region == BackgroundRegion ? QString() : RegionToolTip(*this, region);
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const plm::Rect r = RegionRect(region);
    QToolTip::showText(help->globalPos(), text, this, QRect(r.left, r.top, r.Width(), r.Height()));
    return true;
}

void TToolForm::mouseMoveEvent(QMouseEvent* event) {
    const QPoint local = event->position().toPoint();
    lastPointer_ = local;
    FormMouseMove(local.x(), local.y(), event->globalPosition().toPoint());
}

void TToolForm::mousePressEvent(QMouseEvent* event) {
    FollowPointer(event);
    const QPoint local = event->position().toPoint();
    FormMouseDown(event->button(), local.x(), local.y());
    // A Wayland client cannot place its own window: the compositor moves it instead, and the
    // press ends there.
    if (Dragging && QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        windowHandle() && windowHandle()->startSystemMove()) {
        Dragging = false;
    }
}

void TToolForm::mouseReleaseEvent(QMouseEvent* event) {
    FollowPointer(event);
    FormMouseUp(event->button());
}
