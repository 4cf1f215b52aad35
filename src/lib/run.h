// The application's start function: assembles the shell, builds the configuration on a thread of its
// own, builds the shell and enters its run loop. Never returns.
#pragma once

#include <functional>

#include "platform/app.h"

namespace velko {

[[noreturn]] void run();

// run with another maker of the configuration value; test hosts use it to make that step fail.
[[noreturn]] void run_with_config(const std::function<platform::AppConfig()>& make_config);

// Hands every page command, whole, to the dispatcher.
bool invoke_handler(const ShellHandle& shell, Invocation call);

// Exit status of the process when the configuration could not be built.
inline constexpr int config_failure_exit_code = 101;

}  // namespace velko
