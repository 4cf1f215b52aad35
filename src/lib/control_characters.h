// Whether a text holds what may not be handed on as it is (to a launcher, into a log line).
#pragma once

#include <string_view>

namespace velko {

// True when the text holds a control character (C0, DEL, C1) or a Unicode line or paragraph separator:
// the characters that one_line escapes because they end a line or make a terminal act.
bool holds_control_character(std::string_view text);

}  // namespace velko
