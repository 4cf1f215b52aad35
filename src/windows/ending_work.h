// Work a page must finish before the application may end. A sign-out ends what the account set going in the
// cloud (a broadcast's relays, pushes, pulls and seat), and the cloud takes those endings only with the
// account's token, which only the main window's page holds. While that page says such work runs, a quit (the
// main window's close, a stop signal) hides the windows and waits for the work, at most the bound the page
// gives. The page raises "account:ending-work" with {"active": true, "limitMs": n} when the work starts and
// {"active": false} when it has ended.
#pragma once

#include <chrono>
#include <string>

#include "platform/shell.h"

namespace velko {

inline constexpr const char* ending_work_event = "account:ending-work";

// However long a page asks: the quit of a stuck page must not wait for ever.
inline constexpr std::chrono::milliseconds max_ending_work{30000};

// Listener of "account:ending-work"; registered by setup.
void on_ending_work(const ShellHandle& shell, const std::string& payload_text);

}  // namespace velko
