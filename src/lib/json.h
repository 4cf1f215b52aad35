// JSON as the host writes it: objects keep their keys in byte order, output is compact unless asked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.h"

namespace velko {

using JsonValue = nlohmann::json;

// Compact text; invalid UTF-8 inside strings is replaced, never thrown.
std::string dump_compact(const JsonValue& value);
// Two spaces per level, no trailing line break.
std::string dump_pretty(const JsonValue& value);

// How deep arrays and objects may nest in JSON read from outside the process. Writing, copying and
// comparing a value recurse once per level, so a short text nested a hundred thousand levels deep would
// overflow the stack of whichever thread touched it next; no message or file of ours comes near this.
inline constexpr std::size_t max_json_depth = 512;

// The failure text of a text nested deeper than max_json_depth.
std::string json_too_deep_text();

// Parses one JSON text; the failure text is the reader's message. Texts nested deeper than max_json_depth
// are refused before parsing.
Result<JsonValue> parse_json(std::string_view text);

// A key that appeared twice in one object, and where that object sits (a JSON pointer, "" for the root).
struct DuplicateKey {
    std::string object_pointer;
    std::string key;
};

struct ParsedJson {
    JsonValue value;
    std::vector<DuplicateKey> duplicates;
};

// Parses and also reports every key given twice, for readers that must refuse duplicates; the same depth
// limit as parse_json.
Result<ParsedJson> parse_json_reporting_duplicates(std::string_view text);

// The JSON type name used in reader messages ("string", "integer", "floating point", ...).
std::string json_kind_name(const JsonValue& value);

}  // namespace velko
