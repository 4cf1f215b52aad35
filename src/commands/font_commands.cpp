#include "lib/command_lists.h"

namespace velko {

std::span<const CommandEntry> font_commands() { return {}; }

}  // namespace velko
