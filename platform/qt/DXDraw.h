#pragma once
// The drawing control: a widget that owns the back surface and presents it. Drawing code changes
// the back surface, marks what it changed, and flips; only the marked rectangles are repainted,
// so presenting a small change costs the same over a small or a large surface. Whatever is
// repainted comes from the back surface, so the screen always matches a whole-surface present.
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

    Surface& BackSurface() { return back_; }
    const Surface& BackSurface() const { return back_; }
    // Records that r of the back surface changed since the last flip (clipped to it).
    void Invalidate(const Rect& r);
    // Copies r of src onto the back surface at the same place and records the change.
    void CopyToBack(const Surface& src, const Rect& r);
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Surface back_;
    QRegion pending_;
    bool initialized_ = false;
};

}  // namespace plm
