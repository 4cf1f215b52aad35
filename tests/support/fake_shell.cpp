#include "support/fake_shell.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "lib/text.h"

namespace velko::testing {

using platform::WindowEventKind;

FakeShell::FakeShell() {}

FakeWindow* FakeShell::find(const std::string& label) {
    auto found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : &found->second;
}

Result<void> FakeShell::op(const std::string& name, const std::string& label) {
    m_operations.push_back(name + " " + label);
    if (failing_operations.count(name)) return fail(format("{} failed", name));
    if (!find(label)) return fail(format("window {} not found", label));
    return ok();
}

Result<void> FakeShell::build_window(const platform::WindowOptions& options) {
    std::lock_guard lock(m_mutex);
    m_operations.push_back("build " + options.label);
    if (failing_operations.count("build")) return fail("build failed");
    if (find(options.label)) return fail(format("a window with label `{}` already exists", options.label));
    FakeWindow window;
    window.options = options;
    window.visible = options.visible;
    window.fullscreen = options.fullscreen;
    window.always_on_top = options.always_on_top;
    window.width = options.width;
    window.height = options.height;
    m_windows.emplace(options.label, std::move(window));
    m_window_order.push_back(options.label);
    return ok();
}

bool FakeShell::window_exists(const std::string& label) {
    std::lock_guard lock(m_mutex);
    return find(label) != nullptr;
}

std::vector<std::string> FakeShell::list_windows() {
    std::lock_guard lock(m_mutex);
    return m_window_order;
}

#define FAKE_OP(method, opname, body)                           \
    Result<void> FakeShell::method(const std::string& label) {  \
        std::lock_guard lock(m_mutex);                          \
        if (auto r = op(opname, label); !r) return r;           \
        FakeWindow& w = *find(label);                           \
        body;                                                   \
        return ok();                                            \
    }

FAKE_OP(window_show, "show", w.visible = true)
FAKE_OP(window_hide, "hide", w.visible = false)
FAKE_OP(window_minimize, "minimize", w.minimized = true)
FAKE_OP(window_unminimize, "unminimize", w.minimized = false)
FAKE_OP(window_maximize, "maximize", w.maximized = true)
FAKE_OP(window_focus, "focus", w.focused = true)
FAKE_OP(window_center, "center", (void)w)
#undef FAKE_OP

Result<void> FakeShell::window_close(const std::string& label) {
    std::function<bool()> guard;
    {
        std::lock_guard lock(m_mutex);
        if (auto r = op("close", label); !r) return r;
        guard = find(label)->close_guard;
    }
    if (guard && !guard()) return ok();
    return destroy(label);
}

void FakeShell::guard_close(const std::string& label, std::function<bool()> allow) {
    std::lock_guard lock(m_mutex);
    if (auto* w = find(label)) w->close_guard = std::move(allow);
}

Result<void> FakeShell::destroy(const std::string& label) {
    std::vector<std::function<void(WindowEventKind)>> handlers;
    {
        std::lock_guard lock(m_mutex);
        if (!find(label)) return fail(format("window {} not found", label));
        handlers = find(label)->handlers;
        m_windows.erase(label);
        m_window_order.erase(std::remove(m_window_order.begin(), m_window_order.end(), label), m_window_order.end());
    }
    for (auto& handler : handlers) handler(WindowEventKind::destroyed);
    return ok();
}

Result<bool> FakeShell::window_is_minimized(const std::string& label) {
    std::lock_guard lock(m_mutex);
    if (auto r = op("is_minimized", label); !r) return r.failure();
    return find(label)->minimized;
}

Result<void> FakeShell::window_set_inner_size(const std::string& label, double width, double height) {
    std::lock_guard lock(m_mutex);
    if (auto r = op("set_size", label); !r) return r;
    find(label)->width = width;
    find(label)->height = height;
    return ok();
}

Result<void> FakeShell::window_set_min_inner_size(const std::string& label, double width, double height) {
    std::lock_guard lock(m_mutex);
    if (auto r = op("set_min_size", label); !r) return r;
    find(label)->min_width = width;
    find(label)->min_height = height;
    return ok();
}

Result<platform::LogicalSize> FakeShell::window_inner_size(const std::string& label) {
    std::lock_guard lock(m_mutex);
    if (auto r = op("inner_size", label); !r) return r.failure();
    return platform::LogicalSize{find(label)->width, find(label)->height};
}

Result<bool> FakeShell::window_is_visible(const std::string& label) {
    std::lock_guard lock(m_mutex);
    if (auto r = op("is_visible", label); !r) return r.failure();
    return find(label)->visible;
}

Result<bool> FakeShell::window_is_fullscreen(const std::string& label) {
    std::lock_guard lock(m_mutex);
    if (auto r = op("is_fullscreen", label); !r) return r.failure();
    return find(label)->fullscreen;
}

Result<void> FakeShell::window_set_fullscreen(const std::string& label, bool fullscreen) {
    std::lock_guard lock(m_mutex);
    if (auto r = op("set_fullscreen", label); !r) return r;
    find(label)->fullscreen = fullscreen;
    return ok();
}

Result<bool> FakeShell::window_is_always_on_top(const std::string& label) {
    std::lock_guard lock(m_mutex);
    if (auto r = op("is_always_on_top", label); !r) return r.failure();
    return find(label)->always_on_top;
}

Result<void> FakeShell::window_set_always_on_top(const std::string& label, bool on_top) {
    std::lock_guard lock(m_mutex);
    if (auto r = op("set_always_on_top", label); !r) return r;
    find(label)->always_on_top = on_top;
    return ok();
}

Result<void> FakeShell::window_run_script(const std::string& label, const std::string& script) {
    std::lock_guard lock(m_mutex);
    if (auto r = op("run_script", label); !r) return r;
    find(label)->scripts.push_back(script);
    return ok();
}

void FakeShell::on_window_event(const std::string& label, std::function<void(WindowEventKind)> handler) {
    std::lock_guard lock(m_mutex);
    if (auto* w = find(label)) w->handlers.push_back(std::move(handler));
}

void FakeShell::raise_window_event(const std::string& label, WindowEventKind kind) {
    if (kind == WindowEventKind::destroyed) {
        (void)destroy(label);
        return;
    }
    std::vector<std::function<void(WindowEventKind)>> handlers;
    {
        std::lock_guard lock(m_mutex);
        if (auto* w = find(label)) handlers = w->handlers;
    }
    for (auto& handler : handlers) handler(kind);
}

Result<void> FakeShell::emit(const std::string& event, const JsonValue& payload) {
    if (!platform::is_valid_event_name(event)) return fail(format("invalid event name `{}`", event));
    std::vector<platform::SourcedEventListener> listeners;
    std::size_t index = 0;
    {
        std::lock_guard lock(m_mutex);
        index = m_events.size();
        m_events.push_back({{event, payload, ""}, false});
        for (auto& [id, entry] : m_listeners)
            if (entry.first == event) listeners.push_back(entry.second);
    }
    std::string text = dump_compact(payload);
    for (auto& listener : listeners) listener("", text);
    {
        std::lock_guard lock(m_mutex);
        m_events[index].delivered = true;
    }
    m_delivered.notify_all();
    return ok();
}

Result<void> FakeShell::emit_to(const std::string& label, const std::string& event, const JsonValue& payload) {
    if (!platform::is_valid_event_name(event)) return fail(format("invalid event name `{}`", event));
    std::lock_guard lock(m_mutex);
    if (find(label)) m_events.push_back({{event, payload, label}, true});
    m_delivered.notify_all();
    return ok();
}

Result<platform::ListenerId> FakeShell::listen(const std::string& event, platform::EventListener listener) {
    return listen_sourced(event, [listener = std::move(listener)](const std::string&, const std::string& payload) {
        listener(payload);
    });
}

Result<platform::ListenerId> FakeShell::listen_sourced(const std::string& event, platform::SourcedEventListener listener) {
    if (!platform::is_valid_event_name(event)) return fail(format("invalid event name `{}`", event));
    std::lock_guard lock(m_mutex);
    platform::ListenerId id = m_next_listener++;
    m_listeners.emplace(id, std::make_pair(event, std::move(listener)));
    return id;
}

void FakeShell::unlisten(platform::ListenerId id) {
    std::lock_guard lock(m_mutex);
    m_listeners.erase(id);
}

void FakeShell::pass_page_event_to_host(const std::string& source, const std::string& event, const JsonValue& payload) {
    std::vector<platform::SourcedEventListener> listeners;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [id, entry] : m_listeners)
            if (entry.first == event) listeners.push_back(entry.second);
    }
    const std::string text = dump_compact(payload);
    for (auto& listener : listeners) listener(source, text);
}

Result<std::filesystem::path> FakeShell::resource_dir() {
    if (resource_folder.empty()) return fail("no resource folder");
    return resource_folder;
}

Result<std::filesystem::path> FakeShell::app_data_dir() {
    if (app_data_folder.empty()) return fail("no application-data folder");
    return app_data_folder;
}

Result<void> FakeShell::allow_asset_dir(const std::filesystem::path& dir) {
    if (failing_operations.count("allow_asset_dir")) return fail("scope refused");
    std::lock_guard lock(m_mutex);
    allowed_asset_dirs.push_back(dir);
    return ok();
}

std::optional<platform::MonitorArea> FakeShell::primary_monitor() { return monitor; }

std::optional<std::string> FakeShell::pick_folder(const std::string& title, const std::optional<std::string>&) {
    folder_picker_titles.push_back(title);
    return folder_choice;
}

void FakeShell::notify_desktop(const platform::DesktopNotification& notification) {
    std::lock_guard lock(m_mutex);
    m_notifications.push_back(notification);
}

std::vector<platform::DesktopNotification> FakeShell::notifications() {
    std::lock_guard lock(m_mutex);
    return m_notifications;
}

void FakeShell::exit_app(int code) {
    std::lock_guard lock(m_mutex);
    if (!exit_code) exit_code = code;
}

void FakeShell::hold_exit(std::chrono::steady_clock::time_point until) {
    std::lock_guard lock(m_mutex);
    exit_hold = until;
}

void FakeShell::release_exit() {
    std::lock_guard lock(m_mutex);
    exit_hold.reset();
}

bool FakeShell::exit_held() {
    std::lock_guard lock(m_mutex);
    return exit_hold && *exit_hold > now;
}

void FakeShell::run_on_ui(std::function<void()> fn, bool) { fn(); }

std::vector<EmittedEvent> FakeShell::events() {
    std::lock_guard lock(m_mutex);
    std::vector<EmittedEvent> delivered;
    for (auto& recorded : m_events)
        if (recorded.delivered) delivered.push_back(recorded.event);
    return delivered;
}

std::vector<EmittedEvent> FakeShell::events_named(const std::string& name) {
    std::lock_guard lock(m_mutex);
    std::vector<EmittedEvent> named;
    for (auto& recorded : m_events)
        if (recorded.delivered && recorded.event.name == name) named.push_back(recorded.event);
    return named;
}

std::size_t FakeShell::delivered_count(const std::string& name) {
    std::size_t count = 0;
    for (auto& recorded : m_events)
        if (recorded.delivered && recorded.event.name == name) ++count;
    return count;
}

bool FakeShell::wait_for_events(const std::string& name, std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_delivered.wait_for(lock, timeout, [&] { return delivered_count(name) >= count; });
}

Result<platform::WindowFacts> FakeShell::window_facts(const std::string& label) {
    std::lock_guard lock(m_mutex);
    if (failing_operations.count("facts")) return fail("facts failed");
    if (throwing_operations.count("facts")) throw std::runtime_error("facts threw");
    FakeWindow* w = find(label);
    if (!w) return fail(format("window not found: {}", label));
    platform::WindowFacts facts;
    facts.title = w->options.title;
    facts.inner_size = {static_cast<std::uint32_t>(w->width), static_cast<std::uint32_t>(w->height)};
    facts.outer_size = facts.inner_size;
    facts.visible = w->visible;
    facts.focused = w->focused;
    facts.minimized = w->minimized;
    facts.maximized = w->maximized;
    facts.fullscreen = w->fullscreen;
    facts.decorated = w->options.decorations;
    facts.resizable = w->options.resizable;
    facts.maximizable = w->options.resizable && w->options.maximizable;
    facts.minimizable = w->options.minimizable;
    facts.always_on_top = w->always_on_top;
    if (!monitor_list.empty()) facts.monitor = monitor_list.front();
    return facts;
}

Result<void> FakeShell::window_toggle_maximize(const std::string& label) {
    std::lock_guard lock(m_mutex);
    if (auto r = op("toggle_maximize", label); !r) return r;
    find(label)->maximized = !find(label)->maximized;
    return ok();
}

void FakeShell::show_dialog(const std::string& label, const platform::DialogRequest& request,
                            std::function<void(Result<platform::DialogChoice>)> done) {
    Result<platform::DialogChoice> answer = platform::DialogChoice{};
    {
        std::lock_guard lock(m_mutex);
        if (!find(label)) {
            answer = fail(format("window not found: {}", label));
        } else {
            dialogs_shown.emplace_back(label, request);
            if (!dialog_answers.empty()) {
                answer = dialog_answers.front();
                dialog_answers.pop_front();
            }
        }
    }
    done(std::move(answer));
}

Result<std::filesystem::path> FakeShell::known_folder(platform::KnownFolder folder) {
    std::lock_guard lock(m_mutex);
    auto found = known_folders.find(folder);
    if (found == known_folders.end()) return fail("this desktop names no such folder");
    return found->second;
}

Result<platform::RgbaImage> FakeShell::decode_image(const std::vector<std::uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    unsigned width = 0, height = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%ux%u:%n", &width, &height, &used) != 2 || used == 0 ||
        bytes.size() != std::size_t(used) + std::size_t(width) * height * 4) {
        return fail("the bytes are no image this shell can read");
    }
    return platform::RgbaImage{width, height, std::vector<std::uint8_t>(bytes.begin() + used, bytes.end())};
}

Result<void> FakeShell::toggle_devtools(const std::string& label) {
    std::lock_guard lock(m_mutex);
    return op("toggle_devtools", label);
}

std::vector<std::string> FakeShell::operations() {
    std::lock_guard lock(m_mutex);
    return m_operations;
}

FakeWindow FakeShell::window(const std::string& label) {
    std::lock_guard lock(m_mutex);
    auto* w = find(label);
    return w ? *w : FakeWindow{};
}

}  // namespace velko::testing
