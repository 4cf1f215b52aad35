// Colour texts of window requests: "#RGB", "#RRGGBB" or "#RRGGBBAA", the "#" optional.
#pragma once

#include <optional>
#include <string_view>

#include "platform/shell.h"

namespace velko {

// None when the text is not a colour; white space around it is ignored.
std::optional<platform::Rgba> parse_color(std::string_view text);

}  // namespace velko
