#include "platform/qt/parked_window_keeper.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include "platform/qt/qt_shell.h"

namespace velko::platform::qt {

ParkedWindowKeeper::ParkedWindowKeeper(QtShell& shell) : m_shell(shell) {}

bool ParkedWindowKeeper::nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) {
    if (event_type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_REPARENT_NOTIFY) return false;
    const auto* reparent = static_cast<const xcb_reparent_notify_event_t*>(message);
    m_shell.keep_parked(reparent->window, reparent->x, reparent->y);
    return false;  // Qt still sees the event
}

void move_native_window(unsigned long window, int x, int y) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    // Qt keeps the window where it asked for it and would take this move as no move at all, so the
    // request goes to the window system directly, on Qt's own connection to keep it in order.
    const uint32_t position[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
    xcb_configure_window(x11->connection(), static_cast<xcb_window_t>(window),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    xcb_flush(x11->connection());
}

}  // namespace velko::platform::qt
