// The start-up coordinator: the launch window hands over to the main window once the hub is ready and the
// main page has painted, or after the fallback time when either is still missing.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "lib/result.h"
#include "platform/shell.h"

namespace velko {

struct BootFlags {
    explicit BootFlags(ShellHandle shell_handle) : shell(std::move(shell_handle)) {}
    ShellHandle shell;
    std::atomic<bool> main_rendered{false};
    std::atomic<bool> system_ready{false};
};

using BootFlagsHandle = std::shared_ptr<BootFlags>;

inline constexpr std::chrono::seconds boot_fallback_delay{8};

void on_main_rendered(const BootFlagsHandle& flags);
void on_system_ready(const BootFlagsHandle& flags);
// The fallback thread's body: sleeps for delay, then raises the transition when a signal is still missing,
// or when the launch window is still open although both signals came (its page missed the transition).
void boot_fallback(const BootFlagsHandle& flags, std::chrono::milliseconds delay = boot_fallback_delay);

// Listens for both signals and starts the fallback thread (never joined); a thread that cannot start is
// fatal for the caller.
Result<BootFlagsHandle> start_boot_coordinator(const ShellHandle& shell,
                                               std::chrono::milliseconds delay = boot_fallback_delay);

}  // namespace velko
