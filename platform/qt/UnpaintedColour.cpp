#include "platform/qt/UnpaintedColour.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

void SetUnpaintedColour(QWidget& window, QRgb colour) {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    // Qt's windows use a TrueColor visual of 24 bits: the pixel is the RGB value itself.
    const uint32_t pixel = colour & 0xFFFFFFu;
    xcb_change_window_attributes(x11->connection(), static_cast<xcb_window_t>(window.winId()),
                                 XCB_CW_BACK_PIXEL, &pixel);
}
