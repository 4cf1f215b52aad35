#include "remote_capture/base64_text.h"

namespace velko {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* write = out.data();
    std::size_t whole = bytes.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3) {
        std::uint32_t group = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        write[0] = alphabet[group >> 18];
        write[1] = alphabet[(group >> 12) & 63];
        write[2] = alphabet[(group >> 6) & 63];
        write[3] = alphabet[group & 63];
        write += 4;
    }
    std::size_t rest = bytes.size() - whole;
    if (rest) {
        std::uint32_t group = std::uint32_t(bytes[whole]) << 16;
        if (rest == 2) group |= std::uint32_t(bytes[whole + 1]) << 8;
        write[0] = alphabet[group >> 18];
        write[1] = alphabet[(group >> 12) & 63];
        if (rest == 2) write[2] = alphabet[(group >> 6) & 63];
    }
    return out;
}

}  // namespace velko
