#include "lib/command_lists.h"

namespace velko {

std::span<const CommandEntry> update_commands() { return {}; }

}  // namespace velko
