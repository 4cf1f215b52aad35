#include "lib/command_lists.h"

namespace velko {

std::span<const CommandEntry> input_commands() { return {}; }

}  // namespace velko
