// The one entry point of page calls: a command name, one JSON object of arguments and the calling window,
// answered exactly once. Each area lists its commands (command_lists.h); bodies read their arguments in
// parameter order through CommandCall, which answers the argument failure itself.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"
#include "lib/text.h"
#include "platform/shell.h"

namespace velko {

struct Invocation {
    std::string command;
    // The JSON text of the argument object; none when the page sent a raw bytes body.
    std::optional<std::string> args_json;
    // Label of the calling window; empty when the caller is not a window's own web view.
    std::string window_label;
    // Receives the one answer; may be called from any thread.
    std::function<void(Result<JsonValue>)> resolve;
};

// Sends the call's answer once; a responder dropped without an answer fails the call instead of leaving
// the page waiting for ever.
class Responder {
public:
    explicit Responder(std::function<void(Result<JsonValue>)> resolve);
    void answer(JsonValue value) const;
    void fail(std::string text) const;
    bool answered() const;

private:
    struct Slot;
    std::shared_ptr<Slot> m_slot;
};

class CommandCall {
public:
    CommandCall(ShellHandle shell, Invocation invocation);

    const ShellHandle& shell() const { return m_shell; }
    const std::string& name() const { return m_name; }

    // Argument readers: none means the call has already been failed with the dispatcher's text.
    std::optional<std::string> text(const std::string& key);
    std::optional<std::optional<std::string>> optional_text(const std::string& key);
    std::optional<double> number(const std::string& key);
    std::optional<std::optional<double>> optional_number(const std::string& key);
    std::optional<std::optional<std::uint32_t>> optional_u32(const std::string& key);
    std::optional<JsonValue> json(const std::string& key);
    std::optional<JsonValue> optional_json(const std::string& key);

    // A record: reader gets the value and the keys given twice inside it; its failure text is the reason.
    template <class R>
    std::optional<R> record(const std::string& key,
                            const std::function<Result<R>(const JsonValue&, const std::vector<std::string>&)>& reader) {
        auto value = raw(key);
        if (!value) return std::nullopt;
        if (value->is_null()) return fail_arg(key, "invalid type: null, expected a record"), std::nullopt;
        auto read = reader(*value, duplicates_in(key));
        if (!read) return fail_arg(key, read.error()), std::nullopt;
        return std::move(read).value();
    }

    // An injected shared state; none (and the call failed) when it was never registered.
    template <class T>
    std::shared_ptr<T> state(const std::string& field) {
        auto found = m_shell->state<T>();
        if (!found) fail(format("state not managed for field `{}` on command `{}`", field, m_name));
        return found;
    }

    // The calling window's label; none (and the call failed) when the caller is not a window.
    std::optional<std::string> calling_window();
    // The calling window's label, empty when the caller is not a window; the call goes on either way.
    const std::string& window_label() const { return m_window_label; }

    void answer(JsonValue value) { m_responder.answer(std::move(value)); }
    void fail(std::string text) { m_responder.fail(std::move(text)); }
    bool answered() const { return m_responder.answered(); }
    // For commands that answer later from another thread.
    Responder responder() const { return m_responder; }

private:
    std::optional<JsonValue> raw(const std::string& key);  // failed when missing, bytes body or unparsable
    void fail_arg(const std::string& key, const std::string& reason);
    std::vector<std::string> duplicates_in(const std::string& key) const;
    bool ensure_parsed(const std::string& key);

    ShellHandle m_shell;
    std::string m_name;
    std::optional<std::string> m_args_json;
    std::string m_window_label;
    Responder m_responder;
    std::optional<ParsedJson> m_args;
};

using CommandBody = void (*)(CommandCall& call);

struct CommandEntry {
    std::string_view name;
    CommandBody body;
};

// Handles a known command (answering now or later) and reports true; an unknown name reports false
// without answering, and the shell then fails the call with command_not_found_text.
bool dispatch_command(const ShellHandle& shell, Invocation invocation);
std::string command_not_found_text(const std::string& name);

// The reader's message for a value of the wrong kind, as in "invalid type: string \"800\", expected f64".
std::string invalid_type_text(const JsonValue& value, std::string_view expected);

}  // namespace velko
