// Xlib connections for the capture code: thread set-up, a process-wide error handler that records errors
// instead of ending the process, a per-call error trap and property readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "lib/result.h"

namespace velko::platform::x11 {

// Opens a connection to the display named by DISPLAY, with the error handler installed.
Result<Display*> open_display();

// Catches every X error of this thread's requests on one display while it lives. Requests are
// asynchronous: failed() first waits for the server to answer everything sent so far.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    bool failed();

    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Called by the error handler; true when this thread had a trap open on that display.
    static bool record(Display* display, int error_code);

private:
    Display* m_display;
    int m_error_code = 0;
    ErrorTrap* m_outer;
};

Atom atom(Display* display, const char* name);

// A window property's items, for 32-bit formats widened to long as Xlib gives them; none when absent.
std::optional<std::vector<unsigned long>> read_cardinal_property(Display* display, Window window, Atom property,
                                                                 Atom type);
std::optional<std::string> read_byte_property(Display* display, Window window, Atom property, Atom type);

}  // namespace velko::platform::x11
