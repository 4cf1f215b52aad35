#include "lib/command_lists.h"

namespace velko {

std::span<const CommandEntry> general_commands() { return {}; }

}  // namespace velko
