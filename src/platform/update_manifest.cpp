#include "platform/update_manifest.h"

#include <charconv>

#include "lib/json.h"
#include "lib/text.h"

namespace velko::platform {

namespace {

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<std::uint64_t> read_number(std::string_view text) {
    // Semantic versions forbid leading zeros in numeric parts.
    if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

bool valid_identifier(std::string_view part) {
    if (part.empty()) return false;
    for (char c : part) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    bool a_num = all_digits(a), b_num = all_digits(b);
    if (a_num && b_num) {
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a <=> b;
    }
    if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    return a <=> b;
}

// Two-digit or four-digit fixed fields of a date text.
std::optional<int> digits_at(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

Result<std::string> text_member(const JsonValue& object, const std::string& key, const std::string& where) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return fail(format("the manifest has no `{}`{}", key, where));
    if (!found->is_string()) return fail(format("the manifest's `{}`{} is not a text", key, where));
    return found->get<std::string>();
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    std::string_view rest = text;
    if (!rest.empty() && (rest[0] == 'v' || rest[0] == 'V')) rest.remove_prefix(1);
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        for (auto part : split(rest.substr(plus + 1), '.'))
            if (!valid_identifier(part)) return fail(format("invalid version `{}`", text));
        rest = rest.substr(0, plus);
    }
    SemanticVersion version;
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        for (auto part : split(rest.substr(dash + 1), '.')) {
            if (!valid_identifier(part) || (all_digits(part) && part.size() > 1 && part[0] == '0'))
                return fail(format("invalid version `{}`", text));
            version.pre_release.emplace_back(part);
        }
        rest = rest.substr(0, dash);
    }
    auto numbers = split(rest, '.');
    if (numbers.size() != 3) return fail(format("invalid version `{}`", text));
    auto major = read_number(numbers[0]), minor = read_number(numbers[1]), patch = read_number(numbers[2]);
    if (!major || !minor || !patch) return fail(format("invalid version `{}`", text));
    version.major = *major, version.minor = *minor, version.patch = *patch;
    return version;
}

std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    for (std::size_t i = 0; i < a.pre_release.size() && i < b.pre_release.size(); ++i)
        if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
    return a.pre_release.size() <=> b.pre_release.size();
}

Result<OffsetDateTime> parse_rfc3339(std::string_view text) {
    auto bad = [&] { return fail(format("invalid RFC 3339 date `{}`", text)); };
    // YYYY-MM-DDTHH:MM:SS is 19 characters; the offset needs at least one more.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':') return bad();
    char separator = text[10];
    if (separator != 'T' && separator != 't' && separator != ' ') return bad();
    auto year = digits_at(text, 0, 4), month = digits_at(text, 5, 2), day = digits_at(text, 8, 2);
    auto hour = digits_at(text, 11, 2), minute = digits_at(text, 14, 2), second = digits_at(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return bad();
    if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) return bad();
    if (*hour > 23 || *minute > 59 || *second > 59) return bad();

    OffsetDateTime value;
    value.year = *year;
    value.month = static_cast<std::uint8_t>(*month), value.day = static_cast<std::uint8_t>(*day);
    value.hour = static_cast<std::uint8_t>(*hour), value.minute = static_cast<std::uint8_t>(*minute);
    value.second = static_cast<std::uint8_t>(*second);

    std::size_t at = 19;
    if (text[at] == '.') {
        std::size_t start = ++at;
        std::uint32_t nanos = 0;
        std::size_t kept = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Digits past nanoseconds are read and dropped.
            if (kept < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(text[at] - '0'), ++kept;
            ++at;
        }
        if (at == start) return bad();
        for (; kept < 9; ++kept) nanos *= 10;
        value.nanosecond = nanos;
    }
    if (at >= text.size()) return bad();
    if (text[at] == 'Z' || text[at] == 'z') {
        if (at + 1 != text.size()) return bad();
        return value;
    }
    if ((text[at] != '+' && text[at] != '-') || at + 6 != text.size() || text[at + 3] != ':') return bad();
    auto offset_hours = digits_at(text, at + 1, 2), offset_minutes = digits_at(text, at + 4, 2);
    if (!offset_hours || !offset_minutes || *offset_hours > 23 || *offset_minutes > 59) return bad();
    int offset = *offset_hours * 3600 + *offset_minutes * 60;
    value.offset_seconds = text[at] == '-' ? -offset : offset;
    return value;
}

Result<std::optional<FoundUpdate>> read_manifest(std::string_view json_text, std::string_view current_version,
                                                 std::string_view target) {
    auto parsed = parse_json(json_text);
    if (!parsed) return fail(format("the manifest is not JSON: {}", parsed.error()));
    const JsonValue manifest = std::move(*parsed);
    if (!manifest.is_object()) return fail("the manifest is not a JSON object");

    auto version_text = text_member(manifest, "version", "");
    if (!version_text) return version_text.failure();
    auto version = parse_semantic_version(*version_text);
    if (!version) return version.failure();
    auto current = parse_semantic_version(current_version);
    if (!current) return current.failure();
    if (compare_versions(*version, *current) <= 0) return std::optional<FoundUpdate>{};

    FoundUpdate update;
    update.version = *version_text;
    if (auto notes = manifest.find("notes"); notes != manifest.end() && !notes->is_null()) {
        if (!notes->is_string()) return fail("the manifest's `notes` is not a text");
        update.notes = notes->get<std::string>();
    }
    if (auto date = manifest.find("pub_date"); date != manifest.end() && !date->is_null()) {
        if (!date->is_string()) return fail("the manifest's `pub_date` is not a text");
        auto read = parse_rfc3339(date->get<std::string>());
        if (!read) return fail(format("the manifest's `pub_date` is not RFC 3339: {}", read.error()));
        update.date = *read;
    }
    auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object()) return fail("the manifest has no `platforms` object");
    auto member = platforms->find(std::string(target));
    if (member == platforms->end() || !member->is_object())
        return fail(format("the manifest has no platform `{}`", target));
    std::string where = format(" for platform `{}`", target);
    auto url = text_member(*member, "url", where);
    if (!url) return url.failure();
    auto signature = text_member(*member, "signature", where);
    if (!signature) return signature.failure();
    update.url = *url;
    update.signature = *signature;
    return std::optional<FoundUpdate>(std::move(update));
}

}  // namespace velko::platform
