// Window handles as pages write them: a signed decimal number after a kind prefix ("window:123").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velko {

// An optional "+" or "-" followed by decimal digits only, within the signed 64-bit range.
std::optional<std::int64_t> parse_handle_number(std::string_view text);

}  // namespace velko
