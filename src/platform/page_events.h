// The application events a window's page has asked for. A page's bridge hands an event only to the
// handlers it registered, and registers each through "event.listen" first, so running an event in a page
// that never asked for it costs that page's renderer a parse for nothing: for a captured frame that is some
// 500 KiB of script, fifteen times a second, in every open tool window.
#pragma once

#include <set>
#include <string>

namespace velko::platform {

class PageEvents {
public:
    void listened(const std::string& event) { m_events.insert(event); }
    // Once asked for, an event keeps going to the window: a page drops its own handlers without telling the
    // host, and a reloaded page asks again. A window's record, and with it this, ends with the window.
    bool wants(const std::string& event) const { return m_events.contains(event); }

private:
    std::set<std::string> m_events;
};

}  // namespace velko::platform
