#include "commands/input_records.h"

#include <algorithm>
#include <span>

#include "lib/dispatcher.h"
#include "lib/text.h"

namespace velko {

namespace {

enum class FieldKind { number, text };

struct Field {
    std::string_view name;
    FieldKind kind;
};

Result<void> check_kind(const JsonValue& value, FieldKind kind) {
    if (kind == FieldKind::number && !value.is_number()) return fail(invalid_type_text(value, "f64"));
    if (kind == FieldKind::text && !value.is_string()) return fail(invalid_type_text(value, "a string"));
    return ok();
}

// The record's values in declared order, each of its declared kind.
Result<std::vector<JsonValue>> read_fields(const JsonValue& value, std::span<const Field> fields,
                                           std::string_view record, const std::vector<std::string>& duplicates) {
    std::vector<JsonValue> values(fields.size());
    if (value.is_array()) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i >= value.size())
                return fail(format("invalid length {}, expected struct {} with {} elements", i, record, fields.size()));
            if (auto kind = check_kind(value[i], fields[i].kind); !kind) return kind.failure();
            values[i] = value[i];
        }
        if (value.size() > fields.size())
            return fail(format("invalid length {}, expected fewer elements in array", value.size()));
        return values;
    }
    if (!value.is_object()) return fail(invalid_type_text(value, format("struct {}", record)));
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, item] : value.items()) {
        auto field = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == key; });
        if (field == fields.end()) continue;
        if (std::find(duplicates.begin(), duplicates.end(), key) != duplicates.end())
            return fail(format("duplicate field `{}`", key));
        if (auto kind = check_kind(item, field->kind); !kind) return kind.failure();
        auto index = static_cast<std::size_t>(field - fields.begin());
        values[index] = item;
        seen[index] = true;
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen[i]) return fail(format("missing field `{}`", fields[i].name));
    return values;
}

constexpr Field click_window_fields[] = {{"x_ratio", FieldKind::number},
                                         {"y_ratio", FieldKind::number},
                                         {"window_id", FieldKind::text},
                                         {"window_ratio", FieldKind::number},
                                         {"type", FieldKind::text}};
constexpr Field click_screen_fields[] = {{"x_ratio", FieldKind::number},
                                         {"y_ratio", FieldKind::number},
                                         {"screen_id", FieldKind::text},
                                         {"type", FieldKind::text}};
constexpr Field scroll_fields[] = {{"x_ratio", FieldKind::number},  {"y_ratio", FieldKind::number},
                                   {"window_id", FieldKind::text},  {"direction", FieldKind::text},
                                   {"distance", FieldKind::number}, {"window_ratio", FieldKind::number}};

Result<ScrollArgs> read_scroll(const JsonValue& value, const std::vector<std::string>& duplicates,
                               std::string_view record) {
    auto v = read_fields(value, scroll_fields, record, duplicates);
    if (!v) return v.failure();
    return ScrollArgs{(*v)[0].get<double>(),      (*v)[1].get<double>(),      (*v)[2].get<std::string>(),
                      (*v)[3].get<std::string>(), (*v)[4].get<double>(), (*v)[5].get<double>()};
}

}  // namespace

Result<ClickWindowArgs> read_click_window_args(const JsonValue& value, const std::vector<std::string>& duplicates) {
    auto v = read_fields(value, click_window_fields, "ClickWindowArgs", duplicates);
    if (!v) return v.failure();
    return ClickWindowArgs{(*v)[0].get<double>(), (*v)[1].get<double>(), (*v)[2].get<std::string>(),
                           (*v)[3].get<double>(), (*v)[4].get<std::string>()};
}

Result<ClickScreenArgs> read_click_screen_args(const JsonValue& value, const std::vector<std::string>& duplicates) {
    auto v = read_fields(value, click_screen_fields, "ClickScreenArgs", duplicates);
    if (!v) return v.failure();
    return ClickScreenArgs{(*v)[0].get<double>(), (*v)[1].get<double>(), (*v)[2].get<std::string>(),
                           (*v)[3].get<std::string>()};
}

Result<ScrollArgs> read_scroll_window_args(const JsonValue& value, const std::vector<std::string>& duplicates) {
    return read_scroll(value, duplicates, "ScrollWindowArgs");
}

Result<ScrollArgs> read_scroll_screen_args(const JsonValue& value, const std::vector<std::string>& duplicates) {
    return read_scroll(value, duplicates, "ScrollScreenArgs");
}

}  // namespace velko
