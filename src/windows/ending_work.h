// Work a page must finish before the application may end. A sign-out ends what the account set going in the
// cloud (a broadcast's relays, pushes, pulls and seat), and the cloud takes those endings only with the
// account's token, which only the main window's page holds. While that page says such work runs, a quit (any
// close of the main window, a stop signal) hides the windows and waits for the work, at most the bound the
// page gives. The page raises "account:ending-work" with {"active": true, "limitMs": n} when the work starts
// and {"active": false} when it has ended.
//
// Holds are the windows' own: a quit waits for the longest live one, a window's later ask moves only its own
// hold (never sooner), its release ends only its own, and a window's hold ends when its page or window goes.
// The work is the ending of an account: when the page doing it goes before it said the work was over (its
// window closed, its page reloaded or its renderer died, or the quit stopped waiting for it), the host
// forgets the account itself, so that the user's sign-out holds at the next start.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/shell.h"

namespace velko {

inline constexpr const char* ending_work_event = "account:ending-work";

// However long a page asks: the quit of a stuck page must not wait for ever.
inline constexpr std::chrono::milliseconds max_ending_work{30000};

// The windows' holds; registered as shared state by setup (or at the first hold).
class EndingWork {
public:
    using Clock = std::chrono::steady_clock;
    // Tests move time by hand.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };

    // The window's page began the work, to end within `limit` (already capped).
    void begin(const ShellHandle& shell, const std::string& label, std::chrono::milliseconds limit);
    // The window's page said its work is over.
    void end(const ShellHandle& shell, const std::string& label);
    // The window's page or the window itself went: its hold ends, and an account it was ending is forgotten.
    void page_gone(const ShellHandle& shell, const std::string& label, bool window_closed);
    // At the final exit step: work never said to be over ends with the process, and its account is forgotten.
    void end_all_at_exit(const ShellHandle& shell);

private:
    // Hands the longest hold to the shell, or releases the exit; under m_mutex.
    void apply_locked(const ShellHandle& shell);

    std::mutex m_mutex;
    std::map<std::string, Clock::time_point> m_holds;  // window label ("" when unknown) -> until when
    std::set<std::string> m_watched;                   // windows whose page and close are watched
};

// Listener of "account:ending-work"; `source` is the label of the window whose page raised it.
void on_ending_work(const ShellHandle& shell, const std::string& source, const std::string& payload_text);

// The final exit step's part: see EndingWork::end_all_at_exit.
void end_ending_work_at_exit(const ShellHandle& shell);

}  // namespace velko
