#include "commands/font_names.h"

#include <algorithm>
#include <utility>

#include "lib/text.h"

namespace velko {

namespace {

constexpr std::uint16_t k_platform_unicode = 0;
constexpr std::uint16_t k_platform_mac = 1;
constexpr std::uint16_t k_platform_windows = 3;
constexpr std::uint16_t k_name_family = 1;
constexpr std::uint16_t k_name_postscript = 6;
constexpr std::uint16_t k_name_typographic_family = 16;

// Bytes 0x80-0xFF of Mac Roman; the lower half is ASCII.
constexpr char16_t k_mac_roman_high[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

bool is_unicode(const FontNameRecord& record) {
    return record.platform_id == k_platform_unicode ||
           (record.platform_id == k_platform_windows && (record.encoding_id == 0 || record.encoding_id == 1));
}

bool is_mac_roman(const FontNameRecord& record) {
    return record.platform_id == k_platform_mac && record.encoding_id == 0;
}

bool is_us_english(const FontNameRecord& record) {
    return (record.platform_id == k_platform_windows && record.language_id == 0x0409) ||
           (record.platform_id == k_platform_mac && record.language_id == 0);
}

std::string decode(const FontNameRecord& record) {
    if (is_mac_roman(record)) return mac_roman_to_utf8(record.bytes);
    std::u16string units;
    units.reserve(record.bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < record.bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(record.bytes[i]) << 8 |
                                              static_cast<unsigned char>(record.bytes[i + 1])));
    return utf16_to_utf8(units);
}

struct FamilyName {
    std::string text;
    bool us_english = false;
};

std::vector<FamilyName> collect_families(const std::vector<FontNameRecord>& records, std::uint16_t name_id) {
    std::vector<FamilyName> names;
    for (const auto& record : records)
        if (record.name_id == name_id && is_unicode(record)) names.push_back({decode(record), is_us_english(record)});
    bool has_us_english = false;
    for (const auto& name : names) has_us_english = has_us_english || name.us_english;
    if (!has_us_english) {
        for (const auto& record : records) {
            if (record.name_id == name_id && is_mac_roman(record)) {
                names.push_back({decode(record), is_us_english(record)});
                break;
            }
        }
    }
    return names;
}

}  // namespace

std::string mac_roman_to_utf8(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size());
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        units.push_back(byte < 0x80 ? static_cast<char16_t>(byte) : k_mac_roman_high[byte - 0x80]);
    }
    return utf16_to_utf8(units);
}

std::optional<std::vector<std::string>> face_family_names(const std::vector<FontNameRecord>& records) {
    auto families = collect_families(records, k_name_typographic_family);
    if (families.empty()) families = collect_families(records, k_name_family);
    if (families.empty()) return std::nullopt;
    auto us_english = std::find_if(families.begin(), families.end(), [](const auto& f) { return f.us_english; });
    if (us_english != families.end() && us_english != families.begin()) std::swap(*families.begin(), *us_english);
    bool has_postscript = false;
    for (const auto& record : records)
        has_postscript =
            has_postscript || (record.name_id == k_name_postscript && (is_unicode(record) || is_mac_roman(record)));
    if (!has_postscript) return std::nullopt;

    std::vector<std::string> names;
    for (auto& family : families) names.push_back(std::move(family.text));
    return names;
}

}  // namespace velko
