#include "lib/command_lists.h"

namespace velko {

std::span<const CommandEntry> material_commands() { return {}; }

}  // namespace velko
