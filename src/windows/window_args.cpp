#include "windows/window_args.h"

#include <algorithm>
#include <array>

#include "lib/dispatcher.h"
#include "lib/json.h"
#include "lib/text.h"

namespace velko {

namespace {

constexpr std::array<std::string_view, 16> known_keys = {
    "name",      "url",         "title",     "width",         "height",          "resizable",
    "maximizable", "minimizable", "fullscreen", "transparent", "maximized",       "alwaysOnTop",
    "backgroundColor", "route",   "parentWindowName", "modal"};

bool is_known(const std::string& key) {
    return std::find(known_keys.begin(), known_keys.end(), key) != known_keys.end();
}

// Each reader returns a failure text, or none when the key was absent, null or well-typed.
std::optional<std::string> read_text(const JsonValue& object, const char* key, std::optional<std::string>& out) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) return invalid_type_text(*found, "a string");
    out = found->get<std::string>();
    return std::nullopt;
}

std::optional<std::string> read_bool(const JsonValue& object, const char* key, std::optional<bool>& out) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_boolean()) return invalid_type_text(*found, "a boolean");
    out = found->get<bool>();
    return std::nullopt;
}

std::optional<std::string> read_number(const JsonValue& object, const char* key, std::optional<double>& out) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_number()) return invalid_type_text(*found, "f64");
    out = found->get<double>();
    return std::nullopt;
}

}  // namespace

Result<WindowArgs> read_window_args(std::string_view payload) {
    auto parsed = parse_json_reporting_duplicates(payload);
    if (!parsed) return parsed.failure();
    const JsonValue& object = parsed->value;
    if (!object.is_object()) return fail(invalid_type_text(object, "struct WindowArgs"));
    for (const auto& duplicate : parsed->duplicates)
        if (duplicate.object_pointer.empty() && is_known(duplicate.key))
            return fail(format("duplicate field `{}`", duplicate.key));

    WindowArgs args;
    auto name = object.find("name");
    if (name == object.end()) return fail("missing field `name`");
    if (!name->is_string()) return fail(invalid_type_text(*name, "a string"));
    args.name = name->get<std::string>();

    for (auto failure : {read_text(object, "url", args.url), read_text(object, "title", args.title),
                         read_number(object, "width", args.width), read_number(object, "height", args.height),
                         read_bool(object, "resizable", args.resizable),
                         read_bool(object, "maximizable", args.maximizable),
                         read_bool(object, "minimizable", args.minimizable),
                         read_bool(object, "fullscreen", args.fullscreen),
                         read_bool(object, "transparent", args.transparent),
                         read_bool(object, "maximized", args.maximized),
                         read_bool(object, "alwaysOnTop", args.always_on_top),
                         read_text(object, "backgroundColor", args.background_color),
                         read_text(object, "route", args.route),
                         read_text(object, "parentWindowName", args.parent_window_name),
                         read_bool(object, "modal", args.modal)})
        if (failure) return fail(*failure);
    return args;
}

}  // namespace velko
