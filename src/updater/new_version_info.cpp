#include "updater/new_version_info.h"

#include <cstdio>
#include <cstdlib>

namespace velko {

namespace {

std::string two_digits(unsigned value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02u", value % 100);
    return text;
}

std::string fraction(std::uint32_t nanosecond) {
    char digits[10];
    std::snprintf(digits, sizeof digits, "%09u", nanosecond % 1000000000u);
    std::string text(digits);
    while (!text.empty() && text.back() == '0') text.pop_back();
    return text;
}

}  // namespace

std::string format_rfc3339(const platform::OffsetDateTime& value) {
    if (value.year < 0 || value.year > 9999 || value.offset_seconds % 60 != 0 ||
        std::abs(value.offset_seconds) >= 100 * 3600)
        return "";
    char year[5];
    std::snprintf(year, sizeof year, "%04d", static_cast<int>(value.year));
    std::string text = std::string(year) + "-" + two_digits(value.month) + "-" + two_digits(value.day) + "T" +
                       two_digits(value.hour) + ":" + two_digits(value.minute) + ":" + two_digits(value.second);
    if (value.nanosecond != 0) text += "." + fraction(value.nanosecond);
    if (value.offset_seconds == 0) return text + "Z";
    int minutes = std::abs(value.offset_seconds) / 60;
    text += value.offset_seconds < 0 ? "-" : "+";
    text += two_digits(static_cast<unsigned>(minutes / 60)) + ":" + two_digits(static_cast<unsigned>(minutes % 60));
    return text;
}

JsonValue new_version_info(const platform::FoundUpdate& update) {
    JsonValue info = JsonValue::object();
    info["releaseDate"] = update.date ? format_rfc3339(*update.date) : std::string();
    info["releaseNotes"] = update.notes.value_or("");
    info["version"] = update.version;
    return info;
}

}  // namespace velko
