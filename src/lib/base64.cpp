#include "lib/base64.h"

#include <array>
#include <cstdint>

namespace velko {

namespace {

constexpr std::string_view k_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> decode_table() {
    std::array<std::int8_t, 256> table{};
    for (auto& entry : table) entry = -1;
    for (std::size_t i = 0; i < k_alphabet.size(); ++i)
        table[static_cast<unsigned char>(k_alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr auto k_decode = decode_table();

}  // namespace

std::string base64_encode(std::string_view bytes) {
    // Written through a pointer into a pre-sized string: thumbnails of a whole store go through here.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* write = out.data();
    const auto* read = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t whole = bytes.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        std::uint32_t group = std::uint32_t{read[i]} << 16 | std::uint32_t{read[i + 1]} << 8 | read[i + 2];
        write[0] = k_alphabet[group >> 18 & 63];
        write[1] = k_alphabet[group >> 12 & 63];
        write[2] = k_alphabet[group >> 6 & 63];
        write[3] = k_alphabet[group & 63];
        write += 4;
    }
    std::size_t rest = bytes.size() - whole;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{read[whole]} << 16 | (rest == 2 ? std::uint32_t{read[whole + 1]} << 8 : 0);
        write[0] = k_alphabet[group >> 18 & 63];
        write[1] = k_alphabet[group >> 12 & 63];
        if (rest == 2) write[2] = k_alphabet[group >> 6 & 63];
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        std::size_t padding = 0;
        if (last) {
            if (text[i + 3] == '=') ++padding;
            if (padding && text[i + 2] == '=') ++padding;
        }
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            if (j >= 4 - padding) {
                group <<= 6;
                continue;
            }
            std::int8_t value = k_decode[static_cast<unsigned char>(text[i + j])];
            if (value < 0) return std::nullopt;
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        // Bits below the last whole byte must be zero, so every byte string has exactly one encoding.
        if (padding == 1 && (group & 0xFF) != 0) return std::nullopt;
        if (padding == 2 && (group & 0xFFFF) != 0) return std::nullopt;
        out += static_cast<char>(group >> 16 & 0xFF);
        if (padding < 2) out += static_cast<char>(group >> 8 & 0xFF);
        if (padding < 1) out += static_cast<char>(group & 0xFF);
    }
    return out;
}

}  // namespace velko
