#pragma once
// The tooltip Qt shows now, as a user sees it: its label window, or none.
#include <QApplication>
#include <QWidget>

namespace testsupport {

inline QWidget* ShownToolTip() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible()) return w;
    }
    return nullptr;
}

// The tooltip stands beside the pointer: its top left corner within a pointer's size of it.
inline bool BesidePointer(const QWidget* tip, QPoint pointer) {
    const QPoint d = tip->geometry().topLeft() - pointer;
    return d.x() >= -4 && d.x() <= 32 && d.y() >= -4 && d.y() <= 32;
}

}  // namespace testsupport
