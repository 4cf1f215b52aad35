// Desktop windows and the screen as the capture and remote-input code sees them: top-level windows front
// to back, monitors, grabs as BGRX pixels, window rectangles and bringing a window to the front.
// Backend: platform/x11 (Xlib with XComposite, MIT-SHM and XRandR). A window handle is the native window
// id as a signed 64-bit number.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"

namespace velko::platform {

struct TopLevelWindow {
    std::int64_t handle = 0;
    // The title as UTF-16 code units, cut to at most 511 units; empty when it cannot be read.
    std::u16string title;
};

struct MonitorInfo {
    std::string device_name;
    // The monitor's full rectangle in virtual-screen coordinates.
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};

// A grab: 4 bytes per pixel (blue, green, red, unused), rows top to bottom, each exactly width * 4 bytes.
struct GrabbedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// Left, top, width and height in desktop coordinates, window decorations included.
struct WindowRect {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
};

// One connection to the desktop, used by one thread at a time. Each capture thread opens its own, so
// that a slow grab on one never waits for another. Failed calls on a vanished window answer none; they
// never end the process.
class DesktopCapture {
public:
    // Connects to the desktop named by the environment (DISPLAY here); the failure text says why not.
    static Result<std::unique_ptr<DesktopCapture>> open();
    ~DesktopCapture();

    // Visible top-level windows (minimized ones included) in front-to-back order.
    std::vector<TopLevelWindow> list_windows();
    // Monitors in the system's order.
    std::vector<MonitorInfo> list_monitors();
    // Readies several windows for capture_window at once, which is much cheaper than one by one; optional.
    void prepare_windows(const std::vector<std::int64_t>& handles);
    // The window's whole content, also where other windows cover it.
    std::optional<GrabbedImage> capture_window(std::int64_t handle);
    // The monitor screen capture and remote screen input act on: the one marked primary, else the one at
    // the desktop's origin, else the whole screen (no output is marked primary under Xvfb, for one).
    std::optional<MonitorInfo> primary_monitor();
    // The primary monitor as shown on the screen.
    std::optional<GrabbedImage> capture_primary_screen();
    // Whether the left mouse button is held down at this moment, as the desktop sees it.
    bool left_button_down();
    // Whether a compositing manager runs on the default screen: without one, the pixels of a transparent
    // window are shown as they are, its see-through parts black.
    bool shows_transparency();
    std::optional<WindowRect> window_rect(std::int64_t handle);
    // Asks the window manager to activate the window and raises it; failures are ignored.
    void bring_to_front(std::int64_t handle);

    DesktopCapture(const DesktopCapture&) = delete;
    DesktopCapture& operator=(const DesktopCapture&) = delete;

    struct Connection;  // the backend's own state

private:
    explicit DesktopCapture(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_connection;
};

// Brings the window to the front, then reads its rectangle: none when the rectangle cannot be read (also
// when there is no desktop). Uses one shared connection; safe from any thread.
std::optional<WindowRect> foreground_window_rect(std::int64_t handle);

// DesktopCapture::primary_monitor on the shared connection, for whoever has no connection of its own;
// none without a desktop. Safe from any thread.
std::optional<MonitorInfo> desktop_primary_monitor();
// DesktopCapture::left_button_down on the shared connection; none without a desktop.
std::optional<bool> desktop_left_button_down();
// DesktopCapture::shows_transparency on the shared connection; none without a desktop.
std::optional<bool> desktop_shows_transparency();

}  // namespace velko::platform
