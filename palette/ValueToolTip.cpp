/*
 * Shows a slider's value as a tooltip and keeps it up when a window is activated. Show records
 * position, text, widget and deadline; an application-wide event filter uses them to show the tip
 * again for the time left. Hide forgets the widget, which also stops a repeat already queued.
 */
#include "palette/ValueToolTip.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace {

class ValueToolTip final : public QObject {
public:
    explicit ValueToolTip(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

    void Show(QPoint globalPos, const QString& text, QWidget* w, int displayMs) {
        pos_ = globalPos;
        text_ = text;
        widget_ = w;
        until_ =
            displayMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(displayMs);
        QToolTip::showText(pos_, text_, widget_, QRect(), displayMs);
    }
    void Hide() {
        widget_.clear();
        QToolTip::hideText();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt's tooltip hides itself on the same event, before the window takes it up: shown
        // again once it has.
        if (event->type() == QEvent::WindowActivate && widget_ && !until_.hasExpired()) {
            QTimer::singleShot(0, this, [this] {
                // Checked again because the tip may have been hidden, its widget destroyed or its
                // time used up before the timer ran.
                if (!widget_ || until_.hasExpired()) return;
                // A tip shown for 1000 ms and interrupted after 400 returns for about 600.
                const int left = until_.isForever() ? -1 : static_cast<int>(until_.remainingTime());
                QToolTip::showText(pos_, text_, widget_, QRect(), left);
            });
        }
        return false;
    }

private:
    QPoint pos_;
    QString text_;
    QPointer<QWidget> widget_;
    QDeadlineTimer until_;
};

// One for the application, which owns it.
ValueToolTip& Tip() {
    // The QPointer turns null when the application deletes the tip, so no dangling pointer is
    // kept.
    static QPointer<ValueToolTip> tip;
    if (!tip) tip = new ValueToolTip(qApp);
    return *tip;
}

}  // namespace

void ShowValueToolTip(QPoint globalPos, const QString& text, QWidget* w, int displayMs) {
    Tip().Show(globalPos, text, w, displayMs);
}

void HideValueToolTip() { Tip().Hide(); }
