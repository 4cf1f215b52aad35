#include "platform/crash_reloads.h"

namespace velko::platform {

CrashReloads::Decision CrashReloads::renderer_died(Clock::time_point now) {
    while (!m_reloads.empty() && now - m_reloads.front() >= period) m_reloads.pop_front();
    if (m_reloads.size() < max_reloads) {
        m_reloads.push_back(now);
        m_told = false;
        return Decision::reload;
    }
    if (m_told) return Decision::leave;
    m_told = true;
    return Decision::give_up;
}

}  // namespace velko::platform
