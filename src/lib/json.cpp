#include "lib/json.h"

#include <set>

#include "lib/text.h"

namespace velko {

std::string dump_compact(const JsonValue& value) {
    return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

std::string dump_pretty(const JsonValue& value) {
    return value.dump(2, ' ', false, JsonValue::error_handler_t::replace);
}

namespace {

// A linear scan that counts open arrays and objects outside strings. It runs before the parser so that
// a refused text never becomes a value at all; malformed text is left for the parser to report.
bool nests_too_deep(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_json_depth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::string json_too_deep_text() { return format("JSON nested deeper than {} levels", max_json_depth); }

Result<JsonValue> parse_json(std::string_view text) {
    if (nests_too_deep(text)) return fail(json_too_deep_text());
    try {
        return JsonValue::parse(text);
    } catch (const JsonValue::exception& e) {
        return fail(e.what());
    }
}

namespace {

std::string escape_pointer_token(const std::string& token) {
    std::string out;
    for (char c : token) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out.push_back(c);
    }
    return out;
}

struct Frame {
    bool is_object = false;
    std::string pointer;
    std::set<std::string> keys;
    std::string pending_key;
    std::size_t next_index = 0;
};

}  // namespace

Result<ParsedJson> parse_json_reporting_duplicates(std::string_view text) {
    if (nests_too_deep(text)) return fail(json_too_deep_text());
    std::vector<Frame> stack;
    std::vector<DuplicateKey> duplicates;

    auto child_pointer = [&]() -> std::string {
        if (stack.empty()) return "";
        const Frame& parent = stack.back();
        return parent.pointer + "/" +
               (parent.is_object ? escape_pointer_token(parent.pending_key) : std::to_string(parent.next_index));
    };
    auto child_done = [&]() {
        if (!stack.empty() && !stack.back().is_object) ++stack.back().next_index;
    };

    auto callback = [&](int, JsonValue::parse_event_t event, JsonValue& parsed) -> bool {
        switch (event) {
            case JsonValue::parse_event_t::object_start:
            case JsonValue::parse_event_t::array_start: {
                Frame frame;
                frame.is_object = event == JsonValue::parse_event_t::object_start;
                frame.pointer = child_pointer();
                stack.push_back(std::move(frame));
                break;
            }
            case JsonValue::parse_event_t::object_end:
            case JsonValue::parse_event_t::array_end:
                if (!stack.empty()) stack.pop_back();
                child_done();
                break;
            case JsonValue::parse_event_t::key: {
                Frame& frame = stack.back();
                std::string key = parsed.get<std::string>();
                if (!frame.keys.insert(key).second) duplicates.push_back({frame.pointer, key});
                frame.pending_key = std::move(key);
                break;
            }
            case JsonValue::parse_event_t::value:
                child_done();
                break;
        }
        return true;
    };

    try {
        ParsedJson result{JsonValue::parse(text, callback), {}};
        result.duplicates = std::move(duplicates);
        return result;
    } catch (const JsonValue::exception& e) {
        return fail(e.what());
    }
}

std::string json_kind_name(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::value_t::null: return "null";
        case JsonValue::value_t::boolean: return "boolean";
        case JsonValue::value_t::number_integer:
        case JsonValue::value_t::number_unsigned: return "integer";
        case JsonValue::value_t::number_float: return "floating point";
        case JsonValue::value_t::string: return "string";
        case JsonValue::value_t::array: return "sequence";
        case JsonValue::value_t::object: return "map";
        default: return "value";
    }
}

}  // namespace velko
