// One page call through the dispatcher, as a window's page makes it; checks that it was handled and
// answered exactly once.
#pragma once

#include <string>

#include "lib/dispatcher.h"

namespace velko::testing {

Result<JsonValue> page_call(const ShellHandle& shell, const std::string& command, const std::string& args = "{}",
                            const std::string& window = "main");

}  // namespace velko::testing
