// Small text helpers shared by every area: "{}" formatting, UTF-8 safe cuts, one-line log texts.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace velko {

namespace detail {
inline void format_into(std::ostringstream& out, std::string_view pattern) { out << pattern; }

template <class First, class... Rest>
void format_into(std::ostringstream& out, std::string_view pattern, const First& first, const Rest&... rest) {
    auto slot = pattern.find("{}");
    if (slot == std::string_view::npos) {
        out << pattern;
        return;
    }
    out << pattern.substr(0, slot);
    if constexpr (std::is_same_v<First, bool>)
        out << (first ? "true" : "false");
    else if constexpr (std::is_same_v<First, std::uint8_t> || std::is_same_v<First, std::int8_t>)
        out << static_cast<int>(first);
    else
        out << first;
    format_into(out, pattern.substr(slot + 2), rest...);
}
}  // namespace detail

// Fills each "{}" of the pattern with the next argument, the way the log and failure texts are written.
template <class... Args>
std::string format(std::string_view pattern, const Args&... args) {
    std::ostringstream out;
    detail::format_into(out, pattern, args...);
    return out.str();
}

// Cuts a text to at most max_bytes without splitting a UTF-8 character.
std::string_view cut_utf8(std::string_view text, std::size_t max_bytes);

// Escapes CR and LF so that a text received from outside stays on one log line.
std::string one_line(std::string_view text);

// A text received from outside as a log line quotes it: cut at 200 bytes on a character boundary and kept on
// one line, so a sender can neither forge a line of its own nor flood the log.
std::string logged_text(std::string_view text);

// True when the text holds a control character (C0, DEL, C1) or a Unicode line or paragraph separator:
// the characters that one_line escapes because they end a line or make a terminal act. What holds one is
// never handed on as it is (to a launcher).
bool holds_control_character(std::string_view text);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Replaces ill-formed UTF-8 sequences with U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Unicode white space at both ends removed (the characters with the White_Space property).
std::string_view trim_unicode_space(std::string_view text);

// UTF-16 to UTF-8, unpaired surrogates becoming U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace velko
