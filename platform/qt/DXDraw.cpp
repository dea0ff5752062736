#include "platform/qt/DXDraw.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace plm {

namespace {

constexpr int kSurfaceWidth = 480;
constexpr int kSurfaceHeight = 320;

QPoint PixelOf(const QMouseEvent* event) {
    const QPointF p = event->position();
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

}  // namespace

DXDraw::DXDraw(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);  // previews follow the pointer without a button held
    setFixedSize(kSurfaceWidth, kSurfaceHeight);
}

DXDraw::~DXDraw() = default;

void DXDraw::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    if (OnInitializeSurface) OnInitializeSurface();
    Restore();
}

void DXDraw::Finalize() {
    if (!initialized_) return;
    if (OnFinalizeSurface) OnFinalizeSurface();
    initialized_ = false;
    back_ = Surface{};
    shown_ = nullptr;
    pending_ = QRegion();
    update();
}

void DXDraw::Restore() {
    if (!initialized_) return;
    // Black at the control's size until something else is presented.
    back_.SetSize(width(), height());
    shown_ = nullptr;
    Invalidate({0, 0, width(), height()});
    update();  // the whole window area shows black, also beyond the surface
    if (OnRestoreCollection) OnRestoreCollection();
    if (OnRestoreSurface) OnRestoreSurface();
}

void DXDraw::SetSurfaceSize(int width, int height) {
    setFixedSize(std::max(width, 0), std::max(height, 0));
    // resizeEvent only comes while shown; the surface follows at once either way.
    FollowSize();
}

void DXDraw::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FollowSize();
}

void DXDraw::FollowSize() {
    // A back surface already made follows the control's size (black); one not yet made is made
    // at the right size when asked for.
    if (initialized_ && !back_.Empty() &&
        (back_.Width() != width() || back_.Height() != height())) {
        back_.SetSize(width(), height());
        Invalidate({0, 0, width(), height()});
    }
}

Surface& DXDraw::BackSurface() {
    if (initialized_ && (back_.Width() != width() || back_.Height() != height()))
        back_.SetSize(width(), height());
    if (shown_ != nullptr) {
        shown_ = nullptr;
        Invalidate({0, 0, width(), height()});
    }
    return back_;
}

void DXDraw::Invalidate(const Rect& r) {
    const int l = std::max(r.left, 0), t = std::max(r.top, 0);
    const int rr = std::min(r.right, width()), b = std::min(r.bottom, height());
    if (initialized_ && l < rr && t < b) pending_ += QRect(l, t, rr - l, b - t);
}

void DXDraw::Present(const Surface& src, const Rect& r) {
    // An empty surface would leave what the control shows as it is.
    if (!src.Empty()) {
        shown_ = &src;
        back_ = Surface{};  // not needed until asked for again
    }
    Invalidate(r);
    Flip();
}

void DXDraw::CopyToBack(const Surface& src, const Rect& r) {
    CopyRect(BackSurface(), r.left, r.top, src, r);
    // Only what both surfaces hold was copied.
    Invalidate({std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, src.Width()),
                std::min(r.bottom, src.Height())});
}

void DXDraw::Flip() {
    if (pending_.isEmpty()) return;
    update(pending_);
    pending_ = QRegion();
}

void DXDraw::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    const Surface& shown = Shown();
    if (shown.Empty()) {
        painter.fillRect(area, Qt::black);
        return;
    }
    // A view of the surface's memory, no copy: only the asked-for rectangle is converted.
    const QImage image(reinterpret_cast<const uchar*>(shown.Row(0)), shown.Width(),
                       shown.Height(), shown.Width() * 4, QImage::Format_RGB32);
    const QRect inside = area & image.rect();
    for (const QRect& r : event->region()) {
        const QRect part = r & inside;
        if (!part.isEmpty()) painter.drawImage(part.topLeft(), image, part);
    }
    // Beyond the surface (only while the control and the surface disagree in size).
    const QRegion rest = event->region() - QRegion(image.rect());
    for (const QRect& r : rest) painter.fillRect(r, Qt::black);
}

void DXDraw::mousePressEvent(QMouseEvent* event) {
    const QPoint p = PixelOf(event);
    if (OnMouseDown) OnMouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void DXDraw::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = PixelOf(event);
    if (OnMouseMove) OnMouseMove(event->modifiers(), p.x(), p.y());
}

void DXDraw::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = PixelOf(event);
    if (OnMouseUp) OnMouseUp(event->button(), event->modifiers(), p.x(), p.y());
}

void DXDraw::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (OnMouseEnter) OnMouseEnter();
}

void DXDraw::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (OnMouseLeave) OnMouseLeave();
}

}  // namespace plm
