#include "lib/command_lists.h"

namespace velko {

std::span<const CommandEntry> window_commands() { return {}; }

}  // namespace velko
