#include "lib/command_lists.h"

namespace velko {

std::span<const CommandEntry> hub_commands() { return {}; }

}  // namespace velko
