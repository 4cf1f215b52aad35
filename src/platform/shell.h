// The web-view shell as the core code sees it: windows, application events, shared state, folders and
// the run loop. Backends: platform/qt (real windows) and tests/support (an in-memory fake). Every method
// may be called from any thread; a backend hops to its UI thread where it needs to and runs inline when
// already there.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"

namespace velko::platform {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

struct WindowOptions {
    std::string label;
    // An application page: the route after "#" of "index.html#" (for example "/" or "/launch").
    std::string route = "/";
    // An external page instead of the application; such pages never get the bridge or application events.
    std::optional<std::string> external_url;
    std::string title;
    double width = 980;
    double height = 650;
    bool resizable = true;
    // A resizable window is never made smaller than this inner size, where its page's layout still holds;
    // 0 leaves that side free. Never larger than the window's own size.
    double min_width = 0;
    double min_height = 0;
    bool maximizable = true;
    bool minimizable = true;
    bool fullscreen = false;  // borderless, on the window's monitor
    bool transparent = false; // window and web view; opaque on `background` where the desktop cannot show it
    bool always_on_top = false;
    bool decorations = false;  // the pages draw their own title bar
    bool centered = true;
    bool visible = true;
    bool shadow = true;
    std::optional<Rgba> background;  // window and web view; none keeps the shell's default
    std::optional<std::string> owner_label;
    // Sees every URL the page is about to load (also "about:blank"); false refuses it.
    std::function<bool(const std::string& url)> navigation_filter;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
};

// page_left: the document the window showed is gone (it loaded another document or reloaded, or its renderer
// ended); whatever that page started and still owns in the host should end with it.
enum class WindowEventKind { focused, unfocused, destroyed, page_left, other };

struct MonitorArea {
    std::int32_t x = 0, y = 0;
    std::uint32_t width = 0, height = 0;
};

enum class RunEvent { ready, exit_requested, final_exit };

enum class NotificationUrgency { normal, critical };

// A message for the desktop's notification area, shown where the user looks when no window of ours is.
struct DesktopNotification {
    std::string title;
    std::string body;  // plain text: the backend escapes whatever its notification service would read as markup
    NotificationUrgency urgency = NotificationUrgency::normal;
};

// Window and monitor geometry in physical pixels, as the window manager placed them.
struct PhysicalPosition {
    std::int32_t x = 0, y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
    std::uint32_t width = 0, height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct ShellMonitor {
    std::string name;
    PhysicalPosition position;
    PhysicalSize size;
    double scale_factor = 1;
};

enum class WindowTheme { light, dark };

// What a page may ask about a window: its geometry and state as the window system reports them.
struct WindowFacts {
    std::string title;
    PhysicalPosition inner_position, outer_position;
    PhysicalSize inner_size, outer_size;
    double scale_factor = 1;
    bool visible = false, focused = false, minimized = false, maximized = false, fullscreen = false;
    bool decorated = false, resizable = true, maximizable = true, minimizable = true, closable = true;
    bool movable = true, enabled = true, always_on_top = false;
    WindowTheme theme = WindowTheme::dark;
    std::optional<ShellMonitor> monitor;  // the monitor the window is on
};

enum class DialogKind { message, open_file, save_file };
enum class MessageLevel { info, warning, error };
enum class MessageButtons { ok, ok_cancel, yes_no };
enum class DialogButton { ok, cancel, yes, no };

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot; "*" for every file
};

struct DialogRequest {
    DialogKind kind = DialogKind::message;
    std::string title;
    std::string message;  // message dialogs
    MessageLevel level = MessageLevel::info;
    MessageButtons buttons = MessageButtons::ok;
    std::vector<FileFilter> filters;
    bool multiple = false;   // open: several files
    bool directory = false;  // open: a folder instead of files
    // Where a file dialog starts (a folder, or a file name for a save dialog); none or a path that does not
    // exist starts in the user's pictures folder, or home without one.
    std::optional<std::string> default_path;
};

// A dialog's outcome; none of the fields set when the user cancelled it.
struct DialogChoice {
    std::optional<DialogButton> button;
    std::vector<std::string> paths;
    bool cancelled() const { return !button && paths.empty(); }
};

// The user's well-known folders a page may resolve.
enum class KnownFolder { home, desktop, documents, downloads, pictures, music, videos, temp, cache, config, data };

// An image decoded to straight RGBA, 4 bytes a pixel, rows top to bottom.
struct RgbaImage {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

using ListenerId = std::uint64_t;
// Host listeners receive the payload as JSON text ("null" when there is none).
using EventListener = std::function<void(const std::string& payload_json)>;
// A host listener that also learns which window's page raised the event: its label, or "" when the host
// raised it (or the shell cannot tell).
using SourcedEventListener = std::function<void(const std::string& source_label, const std::string& payload_json)>;

class Shell {
public:
    virtual ~Shell() = default;

    // Windows, addressed by label.
    virtual Result<void> build_window(const WindowOptions& options) = 0;
    virtual bool window_exists(const std::string& label) = 0;
    virtual std::vector<std::string> list_windows() = 0;
    virtual Result<void> window_show(const std::string& label) = 0;
    virtual Result<void> window_hide(const std::string& label) = 0;
    virtual Result<void> window_close(const std::string& label) = 0;
    virtual Result<void> window_minimize(const std::string& label) = 0;
    virtual Result<void> window_unminimize(const std::string& label) = 0;
    virtual Result<bool> window_is_minimized(const std::string& label) = 0;
    virtual Result<void> window_maximize(const std::string& label) = 0;
    virtual Result<void> window_focus(const std::string& label) = 0;
    virtual Result<void> window_center(const std::string& label) = 0;
    virtual Result<void> window_set_inner_size(const std::string& label, double width, double height) = 0;
    // The smallest inner size a resizable window can be given (0 leaves that side free); ignored by a
    // fixed-size window.
    virtual Result<void> window_set_min_inner_size(const std::string& label, double width, double height) = 0;
    virtual Result<LogicalSize> window_inner_size(const std::string& label) = 0;
    virtual Result<bool> window_is_visible(const std::string& label) = 0;
    virtual Result<bool> window_is_fullscreen(const std::string& label) = 0;
    virtual Result<void> window_set_fullscreen(const std::string& label, bool fullscreen) = 0;
    virtual Result<bool> window_is_always_on_top(const std::string& label) = 0;
    virtual Result<void> window_set_always_on_top(const std::string& label, bool on_top) = 0;
    virtual Result<void> window_run_script(const std::string& label, const std::string& script) = 0;
    // Window events arrive on the UI thread.
    virtual void on_window_event(const std::string& label, std::function<void(WindowEventKind)> handler) = 0;
    // Asked on the UI thread whenever something would close the window: a page's command or its own
    // window.close(), the window manager (Alt+F4, its close action), the session ending. False keeps the window
    // open, and the guard does what the close should mean instead. A shell may ask just after the request
    // rather than during it, so the guard may change the window freely. One guard a window; a later one
    // replaces it.
    virtual void guard_close(const std::string& label, std::function<bool()> allow) {
        (void)label;
        (void)allow;
    }

    // Application events: every application page and every host listener of that name. Host listeners
    // run at once on the raising thread. Names are letters, digits, "-", "/", ":" and "_".
    virtual Result<void> emit(const std::string& event, const JsonValue& payload) = 0;
    // The same event for one window's page only; host listeners are not called.
    virtual Result<void> emit_to(const std::string& label, const std::string& event, const JsonValue& payload) = 0;
    virtual Result<ListenerId> listen(const std::string& event, EventListener listener) = 0;
    virtual Result<ListenerId> listen_sourced(const std::string& event, SourcedEventListener listener) {
        return listen(event, [listener = std::move(listener)](const std::string& payload) { listener("", payload); });
    }
    virtual void unlisten(ListenerId id) = 0;
    // An event the page of window `source` raised reaches the host listeners of its name: they run on the
    // async run time, as for every event a page raises.
    virtual void pass_page_event_to_host(const std::string& source, const std::string& event, const JsonValue& payload) {
        (void)source;
        (void)event;
        (void)payload;
    }

    // Folders: the executable's folder and the per-user application-data folder.
    virtual Result<std::filesystem::path> resource_dir() = 0;
    virtual Result<std::filesystem::path> app_data_dir() = 0;
    // Adds a folder, with everything below it, to the pages' asset scheme.
    virtual Result<void> allow_asset_dir(const std::filesystem::path& dir) = 0;

    virtual std::optional<MonitorArea> primary_monitor() = 0;
    // Native folder picker; waits for the user; none when cancelled.
    virtual std::optional<std::string> pick_folder(const std::string& title, const std::optional<std::string>& start) = 0;
    // Shows a desktop notification without waiting for it; a shell without a notification service drops
    // it. Each one replaces the previous one, so a burst of messages leaves one on screen, not a pile.
    virtual void notify_desktop(const DesktopNotification&) {}
    // Keeps one application view loaded off-screen, a little later when the UI is idle, for the next
    // hidden application window without an owner to take: that window then skips starting a renderer and
    // loading the page. A backend without one does nothing.
    virtual void keep_spare_view() {}

    // Window facts, monitors and the shell's own dialogs. A shell without them says so.
    virtual Result<WindowFacts> window_facts(const std::string& label) { return not_served(label, "window facts"); }
    virtual Result<void> window_toggle_maximize(const std::string& label) { return not_served(label, "maximising"); }
    // Every monitor, the primary one first.
    virtual std::vector<ShellMonitor> monitors() { return {}; }
    virtual std::optional<PhysicalPosition> cursor_position() { return std::nullopt; }
    // Shows a dialog parented to the window, without waiting: done runs once, on the UI thread, with the
    // user's choice or the reason no dialog could be shown.
    virtual void show_dialog(const std::string& label, const DialogRequest& request,
                             std::function<void(Result<DialogChoice>)> done) {
        (void)request;
        done(not_served(label, "dialogs"));
    }
    virtual Result<std::filesystem::path> known_folder(KnownFolder folder) {
        (void)folder;
        return fail("this shell knows no user folders");
    }
    virtual Result<RgbaImage> decode_image(const std::vector<std::uint8_t>& bytes) {
        (void)bytes;
        return fail("this shell decodes no images");
    }
    virtual Result<void> toggle_devtools(const std::string& label) { return not_served(label, "developer tools"); }
    // The toolkit's version, what the pages know as the shell's own.
    virtual std::string shell_version() { return "0"; }

    // Asks the run loop to end with the code; the final exit step then runs.
    virtual void exit_app(int code) = 0;
    // Work the pages must finish before the application ends (a sign-out ending a broadcast in the cloud
    // with the account's token, which only a page holds): while it is held, an exit request hides every
    // window and ends the loop once release_exit is called or `until` has passed, whichever comes first. A
    // later call moves the end, sooner or later, also for an exit already waiting.
    virtual void hold_exit(std::chrono::steady_clock::time_point until) { (void)until; }
    virtual void release_exit() {}
    virtual bool exit_held() { return false; }
    // Runs fn on the UI thread: inline when already there; otherwise posted, and waited for when asked.
    virtual void run_on_ui(std::function<void()> fn, bool wait) = 0;
    virtual bool on_ui_thread() = 0;

    // Shared state by type: the first registration of a type wins.
    template <class T>
    bool manage_state(std::shared_ptr<T> state) {
        std::lock_guard lock(m_states_mutex);
        return m_states.try_emplace(std::type_index(typeid(T)), std::move(state)).second;
    }

    template <class T>
    std::shared_ptr<T> state() {
        std::lock_guard lock(m_states_mutex);
        auto found = m_states.find(std::type_index(typeid(T)));
        return found == m_states.end() ? nullptr : std::static_pointer_cast<T>(found->second);
    }

private:
    static Failure not_served(const std::string& label, const char* what) {
        (void)label;
        return fail(std::string("this shell has no ") + what);
    }

    std::mutex m_states_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_states;
};

// What every task and listener holds; the shell lives as long as any holder.
using ShellHandle = std::shared_ptr<Shell>;

// Event names are letters, digits, "-", "/", ":" and "_", at most max_event_name_bytes of them.
constexpr std::size_t max_event_name_bytes = 256;
bool is_valid_event_name(const std::string& name);
// Why the text is no event name, in the words the pages are told; none when it is one.
std::optional<std::string> event_name_fault(const std::string& name);

}  // namespace velko::platform

namespace velko {
using platform::ShellHandle;
}
