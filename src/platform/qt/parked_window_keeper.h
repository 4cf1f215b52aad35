#pragma once

#include <QAbstractNativeEventFilter>

namespace velko::platform::qt {

class QtShell;

// A window manager lets go of a window on its own time. Parking takes a shown window out of its hands (the
// bypass flag unmaps it) and moves it off-screen at once; the manager, handling that unmap afterwards, hands
// the window back to the root window where its frame was, on screen. Qt usually moves it away again, but
// not always: on a loaded machine a few hides in a hundred left the window on screen. The keeper watches
// every window that changes parent and lets the shell move it off-screen again if it is parked and has
// landed anywhere else.
class ParkedWindowKeeper : public QAbstractNativeEventFilter {
public:
    explicit ParkedWindowKeeper(QtShell& shell);
    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

private:
    QtShell& m_shell;
};

// Moves a native top-level window to (x, y) on the window system, whatever Qt believes its position is.
void move_native_window(unsigned long window, int x, int y);

}  // namespace velko::platform::qt
