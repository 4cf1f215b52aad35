#include "platform/x11/x11_display.h"

#include <cstdlib>
#include <mutex>

#include <X11/Xatom.h>

namespace velko::platform::x11 {

namespace {

thread_local ErrorTrap* current_trap = nullptr;

using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler chained_handler = nullptr;  // another component's handler, never Xlib's exiting default

int record_error(Display* display, XErrorEvent* event) {
    if (ErrorTrap::record(display, event->error_code)) return 0;
    // Errors outside a trap belong to someone else's requests or to requests whose outcome we do not need;
    // Xlib's default would end the process, so they are passed on only to a handler someone installed.
    if (chained_handler) return chained_handler(display, event);
    return 0;
}

void install_error_handler() {
    // Resetting to the default first tells the default apart from a handler installed by another part
    // of the process, which is kept and called for errors that are not ours.
    ErrorHandler previous = XSetErrorHandler(nullptr);
    ErrorHandler default_handler = XSetErrorHandler(record_error);
    if (previous != default_handler && previous != record_error) chained_handler = previous;
}

}  // namespace

Result<Display*> open_display() {
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        install_error_handler();
    });
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return fail("DISPLAY is not set");
    Display* display = XOpenDisplay(name);
    if (!display) return fail(std::string("cannot open display ") + name);
    return display;
}

ErrorTrap::ErrorTrap(Display* display) : m_display(display), m_outer(current_trap) { current_trap = this; }

ErrorTrap::~ErrorTrap() {
    XSync(m_display, False);
    current_trap = m_outer;
}

bool ErrorTrap::failed() {
    XSync(m_display, False);
    return m_error_code != 0;
}

bool ErrorTrap::record(Display* display, int error_code) {
    for (ErrorTrap* trap = current_trap; trap; trap = trap->m_outer) {
        if (trap->m_display == display) {
            if (trap->m_error_code == 0) trap->m_error_code = error_code;
            return true;
        }
    }
    return false;
}

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

namespace {

struct PropertyData {
    Atom actual_type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned char* data = nullptr;
    ~PropertyData() {
        if (data) XFree(data);
    }
};

bool read_property(Display* display, Window window, Atom property, Atom type, PropertyData& out) {
    unsigned long remaining = 0;
    ErrorTrap trap(display);
    int status = XGetWindowProperty(display, window, property, 0, 0x7FFFFFF, False, type, &out.actual_type,
                                    &out.format, &out.items, &remaining, &out.data);
    if (trap.failed() || status != Success || out.actual_type == None) return false;
    return type == AnyPropertyType || out.actual_type == type;
}

}  // namespace

std::optional<std::vector<unsigned long>> read_cardinal_property(Display* display, Window window, Atom property,
                                                                 Atom type) {
    PropertyData data;
    if (!read_property(display, window, property, type, data) || data.format != 32) return std::nullopt;
    auto* items = reinterpret_cast<unsigned long*>(data.data);
    return std::vector<unsigned long>(items, items + data.items);
}

std::optional<std::string> read_byte_property(Display* display, Window window, Atom property, Atom type) {
    PropertyData data;
    if (!read_property(display, window, property, type, data) || data.format != 8) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data.data), data.items);
}

}  // namespace velko::platform::x11
