// The window service asks the account store whether somebody is signed in through this probe, so that
// it needs nothing of the account area itself. Setup registers one with the shell's shared state once
// the account store is loaded.
#pragma once

#include <functional>
#include <optional>

#include "platform/shell.h"

namespace velko {

struct LoggedInProbe {
    // None when no account state is registered; the probe gets the shell rather than holding it, so
    // that the shell's state registry does not keep the shell alive.
    std::function<std::optional<bool>(platform::Shell& shell)> logged_in;
};

}  // namespace velko
