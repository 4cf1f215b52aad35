// Family names of one font face from its "name" table records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velko {

struct FontNameRecord {
    std::uint16_t platform_id = 0;
    std::uint16_t encoding_id = 0;
    std::uint16_t language_id = 0;
    std::uint16_t name_id = 0;
    std::string_view bytes;
};

// The typographic family names (ID 16) when the face has any, otherwise the family names (ID 1): the
// Unicode records, plus the first Mac Roman record when none of those is US English; the US-English
// name first. None when the face has no family name or no PostScript name (ID 6) in a supported encoding.
std::optional<std::vector<std::string>> face_family_names(const std::vector<FontNameRecord>& records);

// Mac Roman to UTF-8.
std::string mac_roman_to_utf8(std::string_view bytes);

}  // namespace velko
