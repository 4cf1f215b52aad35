// An in-memory shell for unit tests: records windows, their operations and every emitted event; host
// listeners run inline as in the real shell. An emitted event shows in the records only once its listeners
// have run, so a test that sees it also sees what they did. Tests can make any window operation fail.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace velko::testing {

struct FakeWindow {
    platform::WindowOptions options;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool focused = false;
    bool fullscreen = false;
    bool always_on_top = false;
    double width = 0, height = 0;
    double min_width = 0, min_height = 0;
    std::vector<std::string> scripts;
    std::vector<std::function<void(platform::WindowEventKind)>> handlers;
    std::function<bool()> close_guard;
};

struct EmittedEvent {
    std::string name;
    JsonValue payload;
    std::string target;  // empty: every window; otherwise emit_to's label
};

class FakeShell : public platform::Shell {
public:
    FakeShell();

    Result<void> build_window(const platform::WindowOptions& options) override;
    bool window_exists(const std::string& label) override;
    std::vector<std::string> list_windows() override;
    Result<void> window_show(const std::string& label) override;
    Result<void> window_hide(const std::string& label) override;
    Result<void> window_close(const std::string& label) override;
    Result<void> window_minimize(const std::string& label) override;
    Result<void> window_unminimize(const std::string& label) override;
    Result<bool> window_is_minimized(const std::string& label) override;
    Result<void> window_maximize(const std::string& label) override;
    Result<void> window_focus(const std::string& label) override;
    Result<void> window_center(const std::string& label) override;
    Result<void> window_set_inner_size(const std::string& label, double width, double height) override;
    Result<void> window_set_min_inner_size(const std::string& label, double width, double height) override;
    Result<platform::LogicalSize> window_inner_size(const std::string& label) override;
    Result<bool> window_is_visible(const std::string& label) override;
    Result<bool> window_is_fullscreen(const std::string& label) override;
    Result<void> window_set_fullscreen(const std::string& label, bool fullscreen) override;
    Result<bool> window_is_always_on_top(const std::string& label) override;
    Result<void> window_set_always_on_top(const std::string& label, bool on_top) override;
    Result<void> window_run_script(const std::string& label, const std::string& script) override;
    void on_window_event(const std::string& label, std::function<void(platform::WindowEventKind)> handler) override;
    void guard_close(const std::string& label, std::function<bool()> allow) override;

    Result<void> emit(const std::string& event, const JsonValue& payload) override;
    Result<void> emit_to(const std::string& label, const std::string& event, const JsonValue& payload) override;
    Result<platform::ListenerId> listen(const std::string& event, platform::EventListener listener) override;
    Result<platform::ListenerId> listen_sourced(const std::string& event, platform::SourcedEventListener listener) override;
    void unlisten(platform::ListenerId id) override;
    // Runs the host listeners inline, as emit does.
    void pass_page_event_to_host(const std::string& source, const std::string& event, const JsonValue& payload) override;

    Result<std::filesystem::path> resource_dir() override;
    Result<std::filesystem::path> app_data_dir() override;
    Result<void> allow_asset_dir(const std::filesystem::path& dir) override;
    std::optional<platform::MonitorArea> primary_monitor() override;
    std::optional<std::string> pick_folder(const std::string& title, const std::optional<std::string>& start) override;
    void notify_desktop(const platform::DesktopNotification& notification) override;
    Result<platform::WindowFacts> window_facts(const std::string& label) override;
    Result<void> window_toggle_maximize(const std::string& label) override;
    std::vector<platform::ShellMonitor> monitors() override { return monitor_list; }
    std::optional<platform::PhysicalPosition> cursor_position() override { return cursor; }
    void show_dialog(const std::string& label, const platform::DialogRequest& request,
                     std::function<void(Result<platform::DialogChoice>)> done) override;
    Result<std::filesystem::path> known_folder(platform::KnownFolder folder) override;
    // Reads "WxH:" followed by W*H*4 bytes of RGBA; anything else is no image.
    Result<platform::RgbaImage> decode_image(const std::vector<std::uint8_t>& bytes) override;
    Result<void> toggle_devtools(const std::string& label) override;
    std::string shell_version() override { return "fake-1"; }

    void exit_app(int code) override;
    // A hold is kept as asked and never runs out by itself: tests release it.
    void hold_exit(std::chrono::steady_clock::time_point until) override;
    void release_exit() override;
    bool exit_held() override;
    void run_on_ui(std::function<void()> fn, bool wait) override;
    bool on_ui_thread() override { return true; }

    // Test controls and records.
    std::filesystem::path resource_folder;
    std::filesystem::path app_data_folder;
    std::optional<platform::MonitorArea> monitor = platform::MonitorArea{0, 0, 1920, 1080};
    std::optional<std::string> folder_choice;
    std::vector<std::string> folder_picker_titles;
    std::vector<std::filesystem::path> allowed_asset_dirs;
    std::set<std::string> failing_operations;  // e.g. "show", "build", "is_fullscreen"
    std::set<std::string> throwing_operations;  // "facts": as a body that throws where it should not
    std::optional<int> exit_code;
    // Until when held work holds an exit, until released; exit_held() compares it with `now`.
    std::optional<std::chrono::steady_clock::time_point> exit_hold;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{};
    std::vector<platform::ShellMonitor> monitor_list;
    std::optional<platform::PhysicalPosition> cursor;
    std::map<platform::KnownFolder, std::filesystem::path> known_folders;
    // Answers of the next dialogs, in order; a dialog with none left is cancelled.
    std::deque<Result<platform::DialogChoice>> dialog_answers;
    std::vector<std::pair<std::string, platform::DialogRequest>> dialogs_shown;  // window and request

    std::vector<EmittedEvent> events();
    std::vector<EmittedEvent> events_named(const std::string& name);
    // Waits until `count` events of that name have been raised and their listeners have run; false when
    // the time-out passed first. For events raised on other threads.
    bool wait_for_events(const std::string& name, std::size_t count = 1,
                         std::chrono::milliseconds timeout = std::chrono::seconds(15));
    std::vector<platform::DesktopNotification> notifications();
    std::vector<std::string> operations();  // "show main", "close a", ... in call order
    FakeWindow window(const std::string& label);
    // Raises a window event as the UI would (focus, destroyed: the window goes whatever its guard says).
    void raise_window_event(const std::string& label, platform::WindowEventKind kind);

private:
    Result<void> op(const std::string& name, const std::string& label);
    FakeWindow* find(const std::string& label);
    Result<void> destroy(const std::string& label);

    std::recursive_mutex m_mutex;
    std::map<std::string, FakeWindow> m_windows;
    std::vector<std::string> m_window_order;
    struct RecordedEvent {
        EmittedEvent event;
        bool delivered = false;  // its listeners have run
    };
    std::size_t delivered_count(const std::string& name);

    std::condition_variable_any m_delivered;
    std::vector<RecordedEvent> m_events;
    std::vector<std::string> m_operations;
    std::vector<platform::DesktopNotification> m_notifications;
    std::map<platform::ListenerId, std::pair<std::string, platform::SourcedEventListener>> m_listeners;
    platform::ListenerId m_next_listener = 1;
};

}  // namespace velko::testing
