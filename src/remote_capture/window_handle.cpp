#include "remote_capture/window_handle.h"

#include <charconv>

namespace velko {

std::optional<std::int64_t> parse_handle_number(std::string_view text) {
    bool has_sign = !text.empty() && (text.front() == '+' || text.front() == '-');
    std::string_view digits = text.substr(has_sign ? 1 : 0);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // from_chars reads a "-" itself but no "+", so a plus sign is left out of what it reads.
    std::string_view number = !text.empty() && text.front() == '-' ? text : digits;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace velko
