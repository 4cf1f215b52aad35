#include "lib/dispatcher.h"

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "lib/command_lists.h"

namespace velko {

// ---- Responder -------------------------------------------------------------------------------------

struct Responder::Slot {
    std::function<void(Result<JsonValue>)> resolve;
    std::atomic<bool> answered{false};

    ~Slot() {
        if (!answered.exchange(true) && resolve) resolve(velko::fail("command ended without an answer"));
    }
};

Responder::Responder(std::function<void(Result<JsonValue>)> resolve) : m_slot(std::make_shared<Slot>()) {
    m_slot->resolve = std::move(resolve);
}

void Responder::answer(JsonValue value) const {
    if (!m_slot->answered.exchange(true) && m_slot->resolve) m_slot->resolve(std::move(value));
}

void Responder::fail(std::string text) const {
    if (!m_slot->answered.exchange(true) && m_slot->resolve) m_slot->resolve(velko::fail(std::move(text)));
}

bool Responder::answered() const { return m_slot->answered.load(); }

// ---- Argument reading ------------------------------------------------------------------------------

std::string invalid_type_text(const JsonValue& value, std::string_view expected) {
    std::string found;
    switch (value.type()) {
        case JsonValue::value_t::null: found = "null"; break;
        case JsonValue::value_t::boolean: found = format("boolean `{}`", value.get<bool>()); break;
        case JsonValue::value_t::number_integer:
        case JsonValue::value_t::number_unsigned: found = format("integer `{}`", dump_compact(value)); break;
        case JsonValue::value_t::number_float: found = format("floating point `{}`", dump_compact(value)); break;
        case JsonValue::value_t::string: found = format("string {}", dump_compact(value)); break;
        case JsonValue::value_t::array: found = "sequence"; break;
        case JsonValue::value_t::object: found = "map"; break;
        default: found = "value"; break;
    }
    return format("invalid type: {}, expected {}", found, expected);
}

CommandCall::CommandCall(ShellHandle shell, Invocation invocation)
    : m_shell(std::move(shell)),
      m_name(std::move(invocation.command)),
      m_args_json(std::move(invocation.args_json)),
      m_window_label(std::move(invocation.window_label)),
      m_responder(std::move(invocation.resolve)) {}

void CommandCall::fail_arg(const std::string& key, const std::string& reason) {
    fail(format("invalid args `{}` for command `{}`: {}", key, m_name, reason));
}

bool CommandCall::ensure_parsed(const std::string& key) {
    if (m_args) return true;
    if (!m_args_json) {
        fail_arg(key, format("command {} expected a value for key {} but the IPC call used a bytes payload", m_name,
                             key));
        return false;
    }
    auto parsed = parse_json_reporting_duplicates(*m_args_json);
    if (!parsed) {
        fail_arg(key, parsed.error());
        return false;
    }
    m_args = std::move(parsed).value();
    return true;
}

std::optional<JsonValue> CommandCall::raw(const std::string& key) {
    if (!ensure_parsed(key)) return std::nullopt;
    const JsonValue& args = m_args->value;
    if (args.is_object()) {
        auto found = args.find(key);
        if (found != args.end()) return *found;
    }
    fail_arg(key, format("command {} missing required key {}", m_name, key));
    return std::nullopt;
}

// Optional keys: a missing key and null are both "absent".
static std::optional<JsonValue> present_value(const JsonValue& object, const std::string& key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return *found;
}

std::optional<std::string> CommandCall::text(const std::string& key) {
    auto value = raw(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) return fail_arg(key, invalid_type_text(*value, "a string")), std::nullopt;
    return value->get<std::string>();
}

std::optional<std::optional<std::string>> CommandCall::optional_text(const std::string& key) {
    if (!ensure_parsed(key)) return std::nullopt;
    auto value = present_value(m_args->value, key);
    if (!value) return std::optional<std::string>{};
    if (!value->is_string()) return fail_arg(key, invalid_type_text(*value, "a string")), std::nullopt;
    return std::optional<std::string>{value->get<std::string>()};
}

std::optional<double> CommandCall::number(const std::string& key) {
    auto value = raw(key);
    if (!value) return std::nullopt;
    if (!value->is_number()) return fail_arg(key, invalid_type_text(*value, "f64")), std::nullopt;
    return value->get<double>();
}

std::optional<std::optional<double>> CommandCall::optional_number(const std::string& key) {
    if (!ensure_parsed(key)) return std::nullopt;
    auto value = present_value(m_args->value, key);
    if (!value) return std::optional<double>{};
    if (!value->is_number()) return fail_arg(key, invalid_type_text(*value, "f64")), std::nullopt;
    return std::optional<double>{value->get<double>()};
}

std::optional<std::optional<std::uint32_t>> CommandCall::optional_u32(const std::string& key) {
    if (!ensure_parsed(key)) return std::nullopt;
    auto value = present_value(m_args->value, key);
    if (!value) return std::optional<std::uint32_t>{};
    if (value->is_number_unsigned() || value->is_number_integer()) {
        if (value->is_number_integer() && value->get<std::int64_t>() < 0)
            return fail_arg(key, format("invalid value: integer `{}`, expected u32", dump_compact(*value))),
                   std::nullopt;
        std::uint64_t whole = value->get<std::uint64_t>();
        if (whole > 0xFFFFFFFFull)
            return fail_arg(key, format("invalid value: integer `{}`, expected u32", whole)), std::nullopt;
        return std::optional<std::uint32_t>{static_cast<std::uint32_t>(whole)};
    }
    return fail_arg(key, invalid_type_text(*value, "u32")), std::nullopt;
}

std::optional<JsonValue> CommandCall::json(const std::string& key) { return raw(key); }

std::optional<JsonValue> CommandCall::optional_json(const std::string& key) {
    if (!ensure_parsed(key)) return std::nullopt;
    auto value = present_value(m_args->value, key);
    return value ? *value : JsonValue(nullptr);
}

std::vector<std::string> CommandCall::duplicates_in(const std::string& key) const {
    std::vector<std::string> keys;
    if (!m_args) return keys;
    std::string pointer = "/" + key;
    for (const auto& duplicate : m_args->duplicates)
        if (duplicate.object_pointer == pointer) keys.push_back(duplicate.key);
    return keys;
}

std::optional<std::string> CommandCall::calling_window() {
    if (m_window_label.empty()) {
        fail("the calling web view is not a window's web view");
        return std::nullopt;
    }
    return m_window_label;
}

// ---- Dispatch --------------------------------------------------------------------------------------

namespace {

using CommandMap = std::unordered_map<std::string_view, CommandBody>;

const CommandMap& command_map() {
    static const CommandMap map = [] {
        CommandMap joined;
        for (auto list : {account_commands(), window_commands(), general_commands(), font_commands(), input_commands(),
                          hub_commands(), capture_commands(), material_commands(), update_commands()})
            for (const auto& entry : list) joined.emplace(entry.name, entry.body);
        return joined;
    }();
    return map;
}

}  // namespace

// The name is the page's text: quoted as the log quotes outside texts, so no page can flood an answer (or
// the log line a page writes from it) or break it into lines.
std::string command_not_found_text(const std::string& name) {
    return format("Command {} not found", logged_text(name));
}

bool dispatch_command(const ShellHandle& shell, Invocation invocation) {
    const auto& map = command_map();
    auto found = map.find(invocation.command);
    if (found == map.end()) return false;
    CommandCall call(shell, std::move(invocation));
    found->second(call);
    return true;
}

}  // namespace velko
