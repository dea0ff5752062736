#pragma once
// The drawing control: a widget that presents a surface. Drawing code either changes the
// control's own back surface, marks what it changed and flips, or presents a surface of its own
// straight away (Present), without copying it into the back surface first: the back surface is
// only made when asked for, so a picture is not held once more for the screen. Only the marked
// rectangles are repainted, so presenting a small change costs the same over a small or a large
// surface; whatever is repainted comes from the shown surface, so the screen matches a
// whole-surface present of it.
#include <QRegion>
#include <QWidget>
#include <functional>

#include "platform/Rect.h"
#include "platform/Surface.h"

namespace plm {

class DXDraw : public QWidget {
    Q_OBJECT
public:
    // 480×320, black, not initialised.
    explicit DXDraw(QWidget* parent = nullptr);
    ~DXDraw() override;

    // Creates the back surface at the control's size, raises OnInitializeSurface, then restores.
    // Does nothing when already initialised.
    void Initialize();
    // Raises OnFinalizeSurface and frees the back surface. Does nothing unless initialised.
    void Finalize();
    bool Initialized() const { return initialized_; }
    // Initialised with usable surfaces (ours are never lost).
    bool CanDraw() const { return initialized_; }

    // Fills the back surface and the control with black, has the picture collection rebuild its
    // patterns (OnRestoreCollection), then raises OnRestoreSurface. Nothing unless initialised.
    void Restore();

    // The control's size and, once initialised, its back surface's size follow each other. A new
    // size gives a black back surface.
    void SetSurfaceSize(int width, int height);

    // The control's own surface, at its size (black when first asked for). Asking for it makes
    // it the shown surface again.
    Surface& BackSurface();
    // What the control presents: the back surface, or the surface last given to Present.
    const Surface& Shown() const { return shown_ != nullptr ? *shown_ : back_; }
    bool ShowsBackSurface() const { return shown_ == nullptr; }
    // Records that r of the shown surface changed since the last flip (clipped to the control).
    void Invalidate(const Rect& r);
    // Copies r of src onto the back surface at the same place and records the change.
    void CopyToBack(const Surface& src, const Rect& r);
    // src becomes the shown surface, r is recorded as changed, and the control flips. src must
    // stay alive while shown (until the next Present, BackSurface, Restore or Finalize); the
    // caller invalidates whatever of it changes later.
    void Present(const Surface& src, const Rect& r);
    // Presents every rectangle changed since the last flip.
    void Flip();
    // What the next flip presents.
    const QRegion& Pending() const { return pending_; }

    std::function<void()> OnInitializeSurface;
    std::function<void()> OnFinalizeSurface;
    std::function<void()> OnRestoreCollection;
    std::function<void()> OnRestoreSurface;
    // Positions in control pixels, which are back-surface (picture) pixels. While a button is
    // held the control keeps the moves and the release, wherever the pointer goes.
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseDown;
    std::function<void(Qt::KeyboardModifiers, int, int)> OnMouseMove;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseUp;
    // The pointer came over the control, or left it (for the palette, a scroll bar, another
    // window or a menu opened over it).
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void FollowSize();

    Surface back_;
    const Surface* shown_ = nullptr;  // nullptr: the back surface
    QRegion pending_;
    bool initialized_ = false;
};

}  // namespace plm
