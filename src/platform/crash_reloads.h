// How often a window's page is loaded again after its renderer died (a crash, an out-of-memory kill): a
// window left blank is of no use to anyone, but a page that kills its renderer on every load must not keep
// the machine busy reloading it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace velko::platform {

class CrashReloads {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t max_reloads = 3;
    static constexpr std::chrono::seconds period{60};

    // What to do with a page whose renderer died at `now`.
    enum class Decision {
        reload,     // load it again
        give_up,    // not again for now: the first death over the budget, which is told once
        leave,      // not again, already told
    };

    Decision renderer_died(Clock::time_point now);
    // The user had the page loaded again after being told: its next death over the budget is told again,
    // not reloaded on its own.
    void reloaded_on_request() { m_told = false; }

private:
    std::deque<Clock::time_point> m_reloads;  // within the last period
    bool m_told = false;
};

}  // namespace velko::platform
