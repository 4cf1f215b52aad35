// Test windows of known colours on the test's display, made with plain Xlib, plus small waiting helpers.
// Header-only so that the test folder needs no extra sources.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velko::testing {

// Polls until the condition holds or the timeout passes; answers the condition's last value.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class XDesktop {
public:
    // None when the test runs without a display. An X server resets when its last client leaves and
    // refuses connections meanwhile, so a refused connection is tried again for a while.
    static std::unique_ptr<XDesktop> open() {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) return nullptr;
        Display* display = nullptr;
        wait_until([&] { return (display = XOpenDisplay(name)) != nullptr; });
        if (!display) {
            std::fprintf(stderr, "cannot open display %s\n", name);
            return nullptr;
        }
        return std::unique_ptr<XDesktop>(new XDesktop(display));
    }
    ~XDesktop() {
        for (Window window : m_windows) XDestroyWindow(m_display, window);
        XCloseDisplay(m_display);
    }

    Display* display() const { return m_display; }
    Window root() const { return DefaultRootWindow(m_display); }

    bool has_window_manager() {
        Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, rest = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(m_display, root(), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &rest, &data);
        if (data) XFree(data);
        return items > 0;
    }

    // A window filled with one colour (0xRRGGBB), titled through both _NET_WM_NAME and WM_NAME, placed
    // where asked, and shown unless told otherwise (waits until it is viewable).
    Window create_window(int x, int y, unsigned width, unsigned height, std::uint32_t rgb, const std::string& title,
                         bool show = true) {
        Window window = XCreateSimpleWindow(m_display, root(), x, y, width, height, 0, 0, rgb);
        m_windows.push_back(window);
        set_title(window, title);
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = x, hints.y = y, hints.width = int(width), hints.height = int(height);
        XSetWMNormalHints(m_display, window, &hints);
        if (show) map(window);
        XSync(m_display, False);
        return window;
    }

    void set_title(Window window, const std::string& title) {
        if (title.empty()) return;
        XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False),
                        XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        XStoreName(m_display, window, title.c_str());
        XSync(m_display, False);
    }

    void map(Window window) {
        XMapRaised(m_display, window);
        XSync(m_display, False);
        wait_until([&] { return map_state(window) == IsViewable; });
    }

    void unmap(Window window) {
        XUnmapWindow(m_display, window);
        XSync(m_display, False);
        wait_until([&] { return map_state(window) != IsViewable; });
    }

    void destroy(Window window) {
        std::erase(m_windows, window);
        XDestroyWindow(m_display, window);
        XSync(m_display, False);
    }

    void raise(Window window) {
        XRaiseWindow(m_display, window);
        XSync(m_display, False);
    }

    int map_state(Window window) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(m_display, window, &attributes)) return IsUnmapped;
        return attributes.map_state;
    }

private:
    explicit XDesktop(Display* display) : m_display(display) {}
    Display* m_display;
    std::vector<Window> m_windows;
};

}  // namespace velko::testing

// Skips the test when there is no display; otherwise binds `desktop`.
#define VELKO_REQUIRE_DISPLAY(desktop)                                   \
    auto desktop = ::velko::testing::XDesktop::open();                   \
    if (!desktop) GTEST_SKIP() << "no X display (DISPLAY is not set)"
