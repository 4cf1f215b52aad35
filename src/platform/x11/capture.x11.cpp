#include "platform/capture.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <type_traits>
#include <utility>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrandr.h>

#include "platform/x11/x11_display.h"
#include "platform/x11/x11_image.h"

namespace velko::platform {

using x11::ErrorTrap;

struct DesktopCapture::Connection {
    Display* display = nullptr;
    Window root = None;
    bool composite = false;
    bool randr = false;
    std::set<Window> redirected;  // released by the server when this connection closes
    std::optional<x11::ImageReader> reader;

    explicit Connection(Display* d) : display(d), root(DefaultRootWindow(d)) {
        int event_base = 0, error_base = 0, major = 0, minor = 2;
        composite = XCompositeQueryExtension(d, &event_base, &error_base) &&
                    XCompositeQueryVersion(d, &major, &minor) && (major > 0 || minor >= 2);
        major = 1, minor = 5;
        randr = XRRQueryExtension(d, &event_base, &error_base) && XRRQueryVersion(d, &major, &minor) &&
                (major > 1 || minor >= 5);
        reader.emplace(d);
    }
    ~Connection() {
        reader.reset();
        XCloseDisplay(display);
    }
    Atom atom(const char* name) const { return x11::atom(display, name); }
};

namespace {

constexpr std::size_t max_title_units = 511;  // what fits a 512-unit buffer with its terminator

bool valid_window_id(std::int64_t handle) { return handle > 0 && handle <= 0xFFFFFFFF; }

void append_utf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// Decodes UTF-8 (ill-formed bytes become U+FFFD) and keeps the first 511 code units, as a Win32 title read
// into a 512-unit buffer would; a pair cut in two leaves its first half, which readers turn into U+FFFD.
std::u16string utf8_to_title(const std::string& bytes) {
    std::u16string out;
    for (std::size_t pos = 0; pos < bytes.size() && out.size() < max_title_units;) {
        auto lead = static_cast<unsigned char>(bytes[pos]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        char32_t cp = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool good = length > 0 && lead <= 0xF4 && pos + length <= bytes.size();
        for (std::size_t i = 1; good && i < length; ++i) {
            auto c = static_cast<unsigned char>(bytes[pos + i]);
            good = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (good) good = cp >= minimum[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!good) {
            out.push_back(u'\uFFFD');
            ++pos;
            continue;
        }
        append_utf16(out, cp);
        pos += length;
    }
    if (out.size() > max_title_units) out.resize(max_title_units);
    return out;
}

std::string latin1_to_utf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string read_title(DesktopCapture::Connection& c, Window window) {
    if (auto name = x11::read_byte_property(c.display, window, c.atom("_NET_WM_NAME"), c.atom("UTF8_STRING")))
        return *name;
    XTextProperty property{};
    {
        ErrorTrap trap(c.display);
        Status status = XGetWMName(c.display, window, &property);
        if (trap.failed() || !status || !property.value) {
            if (property.value) XFree(property.value);
            return "";
        }
    }
    std::string text(reinterpret_cast<const char*>(property.value), property.nitems);
    std::string title;
    if (property.encoding == XA_STRING) {
        title = latin1_to_utf8(text);
    } else if (property.encoding == c.atom("UTF8_STRING")) {
        title = text;
    } else {
        char** list = nullptr;
        int count = 0;
        if (Xutf8TextPropertyToTextList(c.display, &property, &list, &count) >= Success && list) {
            if (count > 0 && list[0]) title = list[0];
            XFreeStringList(list);
        }
    }
    XFree(property.value);
    return title;
}

bool is_iconic(DesktopCapture::Connection& c, Window window) {
    Atom wm_state = c.atom("WM_STATE");
    auto state = x11::read_cardinal_property(c.display, window, wm_state, wm_state);
    return state && !state->empty() && (*state)[0] == IconicState;
}

// The child of the root that holds the window: the window manager's frame, or the window itself.
std::optional<Window> top_level_of(DesktopCapture::Connection& c, Window window) {
    ErrorTrap trap(c.display);
    Window current = window;
    for (int depth = 0; depth < 64; ++depth) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(c.display, current, &root, &parent, &children, &count) || trap.failed()) return std::nullopt;
        if (children) XFree(children);
        if (parent == root || parent == None) return current;
        current = parent;
    }
    return std::nullopt;
}

struct Geometry {
    int x = 0, y = 0;  // inside the border, in root coordinates
    int width = 0, height = 0, border = 0;
    Visual* visual = nullptr;
    int depth = 0;
    bool viewable = false;
};

std::optional<Geometry> geometry_of(DesktopCapture::Connection& c, Window window) {
    ErrorTrap trap(c.display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(c.display, window, &attributes) || trap.failed()) return std::nullopt;
    int x = 0, y = 0;
    Window child = None;
    if (!XTranslateCoordinates(c.display, window, c.root, 0, 0, &x, &y, &child) || trap.failed())
        return std::nullopt;
    return Geometry{x,         y,      attributes.width, attributes.height, attributes.border_width, attributes.visual,
                    attributes.depth, attributes.map_state == IsViewable};
}

std::optional<WindowRect> rect_of(DesktopCapture::Connection& c, Window window) {
    auto geometry = geometry_of(c, window);
    if (!geometry) return std::nullopt;
    // With a window manager the frame's borders and title bar belong to the window, as on other desktops.
    long left = 0, right = 0, top = 0, bottom = 0;
    if (auto extents = x11::read_cardinal_property(c.display, window, c.atom("_NET_FRAME_EXTENTS"), XA_CARDINAL);
        extents && extents->size() >= 4) {
        left = long((*extents)[0]), right = long((*extents)[1]), top = long((*extents)[2]), bottom = long((*extents)[3]);
    }
    return WindowRect{std::int32_t(geometry->x - left), std::int32_t(geometry->y - top),
                      std::int32_t(geometry->width + left + right), std::int32_t(geometry->height + top + bottom)};
}

// Redirects the top-level windows not yet redirected by this connection, all in one round trip: the
// server repaints for each redirection, and waiting for each in turn would double the cost.
void redirect(DesktopCapture::Connection& c, const std::vector<Window>& tops) {
    std::vector<Window> fresh;
    for (Window top : tops)
        if (!c.redirected.count(top)) fresh.push_back(top);
    if (fresh.empty()) return;
    ErrorTrap trap(c.display);
    for (Window top : fresh) XCompositeRedirectWindow(c.display, top, CompositeRedirectAutomatic);
    // A window that vanished meanwhile fails its later grab; the others are redirected all the same.
    (void)trap.failed();
    c.redirected.insert(fresh.begin(), fresh.end());
}

}  // namespace

DesktopCapture::DesktopCapture(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}
DesktopCapture::~DesktopCapture() = default;

Result<std::unique_ptr<DesktopCapture>> DesktopCapture::open() {
    auto display = x11::open_display();
    if (!display) return display.failure();
    return std::unique_ptr<DesktopCapture>(new DesktopCapture(std::make_unique<Connection>(*display)));
}

std::vector<TopLevelWindow> DesktopCapture::list_windows() {
    Connection& c = *m_connection;
    std::vector<Window> front_to_back;
    // A window manager lists its clients bottom to top; without one the root's children are the windows,
    // also bottom to top.
    if (auto stacking = x11::read_cardinal_property(c.display, c.root, c.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW)) {
        front_to_back.assign(stacking->rbegin(), stacking->rend());
    } else {
        ErrorTrap trap(c.display);
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(c.display, c.root, &root, &parent, &children, &count) && !trap.failed() && children)
            front_to_back.assign(std::make_reverse_iterator(children + count), std::make_reverse_iterator(children));
        if (children) XFree(children);
    }

    std::vector<TopLevelWindow> windows;
    for (Window window : front_to_back) {
        XWindowAttributes attributes{};
        {
            ErrorTrap trap(c.display);
            if (!XGetWindowAttributes(c.display, window, &attributes) || trap.failed()) continue;  // gone meanwhile
        }
        if (attributes.c_class == InputOnly) continue;
        // Minimized windows are unmapped by the window manager but still count as shown.
        bool visible = attributes.map_state == IsViewable || is_iconic(c, window);
        if (!visible) continue;
        windows.push_back({static_cast<std::int64_t>(window), utf8_to_title(read_title(c, window))});
    }
    return windows;
}

std::vector<MonitorInfo> DesktopCapture::list_monitors() {
    Connection& c = *m_connection;
    std::vector<MonitorInfo> monitors;
    if (c.randr) {
        int count = 0;
        XRRMonitorInfo* infos = XRRGetMonitors(c.display, c.root, True, &count);
        for (int i = 0; infos && i < count; ++i) {
            MonitorInfo monitor;
            if (char* name = XGetAtomName(c.display, infos[i].name)) {
                monitor.device_name = name;
                XFree(name);
            }
            while (!monitor.device_name.empty() && monitor.device_name.back() == '\0') monitor.device_name.pop_back();
            monitor.left = infos[i].x, monitor.top = infos[i].y;
            monitor.width = infos[i].width, monitor.height = infos[i].height;
            monitors.push_back(std::move(monitor));
        }
        if (infos) XRRFreeMonitors(infos);
    }
    if (monitors.empty()) {
        // Without RandR monitors the whole X screen is the one monitor.
        int screen = DefaultScreen(c.display);
        monitors.push_back({"default", 0, 0, DisplayWidth(c.display, screen), DisplayHeight(c.display, screen)});
    }
    return monitors;
}

void DesktopCapture::prepare_windows(const std::vector<std::int64_t>& handles) {
    Connection& c = *m_connection;
    if (!c.composite) return;
    std::vector<Window> tops;
    for (std::int64_t handle : handles) {
        if (!valid_window_id(handle)) continue;
        auto top = top_level_of(c, static_cast<Window>(handle));
        if (!top) continue;
        auto geometry = geometry_of(c, *top);
        if (geometry && geometry->viewable) tops.push_back(*top);
    }
    redirect(c, tops);
}

std::optional<GrabbedImage> DesktopCapture::capture_window(std::int64_t handle) {
    if (!valid_window_id(handle)) return std::nullopt;
    Connection& c = *m_connection;
    auto window = static_cast<Window>(handle);
    auto rect = rect_of(c, window);
    if (!rect || rect->width < 1 || rect->height < 1) return std::nullopt;
    auto top = top_level_of(c, window);
    if (!top) return std::nullopt;
    auto frame = geometry_of(c, *top);
    if (!frame) return std::nullopt;

    // The part of the top-level window that the rectangle covers (all of it without a window manager).
    int x0 = std::clamp(rect->left - frame->x, 0, frame->width);
    int y0 = std::clamp(rect->top - frame->y, 0, frame->height);
    int x1 = std::clamp(rect->left + rect->width - frame->x, 0, frame->width);
    int y1 = std::clamp(rect->top + rect->height - frame->y, 0, frame->height);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    auto width = unsigned(x1 - x0), height = unsigned(y1 - y0);

    // A redirected window keeps its own pixels off screen, so covered parts are read as the window drew them.
    if (c.composite && frame->viewable) {
        redirect(c, {*top});
        Pixmap pixmap = None;
        {
            ErrorTrap trap(c.display);
            pixmap = XCompositeNameWindowPixmap(c.display, *top);
            if (trap.failed()) pixmap = None;
        }
        if (pixmap != None) {
            // The pixmap includes the border; the window's own origin sits one border width in.
            auto grabbed = c.reader->read(pixmap, frame->visual, frame->depth, x0 + frame->border, y0 + frame->border,
                                          width, height);
            ErrorTrap trap(c.display);
            XFreePixmap(c.display, pixmap);
            if (grabbed) return grabbed;
        }
    }
    return c.reader->read(*top, frame->visual, frame->depth, x0, y0, width, height);
}

std::optional<MonitorInfo> DesktopCapture::primary_monitor() {
    Connection& c = *m_connection;
    int screen = DefaultScreen(c.display);
    MonitorInfo area{"", 0, 0, DisplayWidth(c.display, screen), DisplayHeight(c.display, screen)};
    if (c.randr) {
        int count = 0;
        XRRMonitorInfo* infos = XRRGetMonitors(c.display, c.root, True, &count);
        // The flagged primary monitor, else the one at the desktop's origin, else the whole screen.
        bool chosen = false;
        for (int pass = 0; infos && pass < 2 && !chosen; ++pass) {
            for (int i = 0; i < count && !chosen; ++i) {
                bool match = pass == 0 ? bool(infos[i].primary) : (infos[i].x == 0 && infos[i].y == 0);
                if (match) area = {"", infos[i].x, infos[i].y, infos[i].width, infos[i].height}, chosen = true;
            }
        }
        if (infos) XRRFreeMonitors(infos);
    }
    if (area.width < 1 || area.height < 1) return std::nullopt;
    return area;
}

std::optional<GrabbedImage> DesktopCapture::capture_primary_screen() {
    auto area = primary_monitor();
    if (!area) return std::nullopt;
    Connection& c = *m_connection;
    int screen = DefaultScreen(c.display);
    return c.reader->read(c.root, DefaultVisual(c.display, screen), DefaultDepth(c.display, screen), area->left,
                          area->top, unsigned(area->width), unsigned(area->height));
}

bool DesktopCapture::left_button_down() {
    Connection& c = *m_connection;
    Window root = None, child = None;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(c.display, c.root, &root, &child, &root_x, &root_y, &x, &y, &mask)) return false;
    return (mask & Button1Mask) != 0;
}

bool DesktopCapture::shows_transparency() {
    Connection& c = *m_connection;
    // The compositing manager owns this selection for as long as it runs (the desktop's own convention).
    std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(c.display));
    Atom atom = XInternAtom(c.display, selection.c_str(), False);
    return atom != None && XGetSelectionOwner(c.display, atom) != None;
}

std::optional<WindowRect> DesktopCapture::window_rect(std::int64_t handle) {
    if (!valid_window_id(handle)) return std::nullopt;
    return rect_of(*m_connection, static_cast<Window>(handle));
}

void DesktopCapture::bring_to_front(std::int64_t handle) {
    if (!valid_window_id(handle)) return;
    Connection& c = *m_connection;
    auto window = static_cast<Window>(handle);
    ErrorTrap trap(c.display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = c.atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // the request comes from a pager-like tool: window managers honour it
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(c.display, c.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(c.display, window);
    (void)trap.failed();
}

namespace {

// Runs fn on one connection shared by every caller, opened on first use; none without a desktop.
template <class Fn>
auto with_shared_desktop(Fn fn) -> std::optional<std::remove_cvref_t<decltype(*fn(std::declval<DesktopCapture&>()))>> {
    static std::mutex mutex;
    static std::unique_ptr<DesktopCapture> desktop;
    std::lock_guard lock(mutex);
    if (!desktop) {
        auto opened = DesktopCapture::open();
        if (!opened) return std::nullopt;
        desktop = std::move(opened).value();
    }
    return fn(*desktop);
}

}  // namespace

std::optional<WindowRect> foreground_window_rect(std::int64_t handle) {
    return with_shared_desktop([handle](DesktopCapture& desktop) {
        desktop.bring_to_front(handle);
        return desktop.window_rect(handle);
    });
}

std::optional<MonitorInfo> desktop_primary_monitor() {
    return with_shared_desktop([](DesktopCapture& desktop) { return desktop.primary_monitor(); });
}

std::optional<bool> desktop_left_button_down() {
    return with_shared_desktop([](DesktopCapture& desktop) { return std::optional<bool>(desktop.left_button_down()); });
}

std::optional<bool> desktop_shows_transparency() {
    return with_shared_desktop([](DesktopCapture& desktop) { return std::optional<bool>(desktop.shows_transparency()); });
}

}  // namespace velko::platform
