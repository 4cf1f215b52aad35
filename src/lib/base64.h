// Standard base64 (RFC 4648 alphabet with "=" padding), for data URLs and binary payloads in JSON.
#pragma once

#include <optional>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velko {

std::string base64_encode(std::string_view bytes);
inline std::string base64_encode(std::span<const std::uint8_t> bytes) {
    return base64_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Strict: the standard alphabet only, "=" padding where the length needs it, no white space and no
// stray bits in the last character; none for anything else.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace velko
