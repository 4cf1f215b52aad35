#include "lib/command_lists.h"

namespace velko {

std::span<const CommandEntry> capture_commands() { return {}; }

}  // namespace velko
