// Standard base64 (RFC 4648 alphabet, "=" padding) of a byte block.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace velko {

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace velko
