#include "windows/window_args.h"

#include <algorithm>
#include <array>

#include "lib/dispatcher.h"
#include "lib/json.h"
#include "lib/text.h"

namespace velko {

namespace {

// Only these keys may not be given twice; unknown keys are ignored however often they appear.
constexpr std::array<std::string_view, 18> known_keys = {
    "name",       "url",       "title",       "width",           "height", "minWidth",  "minHeight", "resizable",
    "maximizable", "minimizable", "fullscreen", "transparent", "maximized", "alwaysOnTop", "backgroundColor",
    "route",       "parentWindowName", "modal"};

bool is_known(const std::string& key) {
    return std::find(known_keys.begin(), known_keys.end(), key) != known_keys.end();
}

// Reads an optional key into out; answers the failure text, or none when the key was absent, null or of
// the expected kind.
template <class T>
std::optional<std::string> read_optional(const JsonValue& object, const char* key, std::optional<T>& out) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        if (!found->is_boolean()) return invalid_type_text(*found, "a boolean");
    } else if constexpr (std::is_same_v<T, double>) {
        if (!found->is_number()) return invalid_type_text(*found, "f64");
    } else {
        if (!found->is_string()) return invalid_type_text(*found, "a string");
    }
    out = found->get<T>();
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

    for (auto failure : {read_optional(object, "url", args.url), read_optional(object, "title", args.title),
                         read_optional(object, "width", args.width), read_optional(object, "height", args.height),
                         read_optional(object, "minWidth", args.min_width),
                         read_optional(object, "minHeight", args.min_height),
                         read_optional(object, "resizable", args.resizable),
                         read_optional(object, "maximizable", args.maximizable),
                         read_optional(object, "minimizable", args.minimizable),
                         read_optional(object, "fullscreen", args.fullscreen),
                         read_optional(object, "transparent", args.transparent),
                         read_optional(object, "maximized", args.maximized),
                         read_optional(object, "alwaysOnTop", args.always_on_top),
                         read_optional(object, "backgroundColor", args.background_color),
                         read_optional(object, "route", args.route),
                         read_optional(object, "parentWindowName", args.parent_window_name),
                         read_optional(object, "modal", args.modal)})
        if (failure) return fail(*failure);
    return args;
}

}  // namespace velko
