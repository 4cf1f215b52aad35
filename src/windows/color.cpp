#include "windows/color.h"

#include "lib/text.h"

namespace velko {

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<platform::Rgba> parse_color(std::string_view text) {
    std::string_view hex = trim_unicode_space(text);
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    int digits[8] = {};
    if (hex.size() != 3 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
    for (std::size_t i = 0; i < hex.size(); ++i)
        if ((digits[i] = hex_digit(hex[i])) < 0) return std::nullopt;

    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(digits[i] * 16 + digits[i + 1]); };
    if (hex.size() == 3) {
        auto doubled = [&](std::size_t i) { return static_cast<std::uint8_t>(digits[i] * 17); };
        return platform::Rgba{doubled(0), doubled(1), doubled(2), 255};
    }
    return platform::Rgba{byte(0), byte(2), byte(4), hex.size() == 8 ? byte(6) : std::uint8_t{255}};
}

}  // namespace velko
