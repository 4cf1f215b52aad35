#include "lib/command_lists.h"

namespace velko {

std::span<const CommandEntry> account_commands() { return {}; }

}  // namespace velko
