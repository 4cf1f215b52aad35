// The Qt WebEngine backend of the shell: one top-level QWebEngineView per window, all sharing one
// persistent profile; pages of the application's origin reach the host over one QWebChannel each.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>

#include "lib/text.h"
#include "platform/app.h"
#include "platform/asset_scope.h"
#include "platform/crash_reloads.h"
#include "platform/http.h"
#include "platform/page_events.h"
#include "platform/qt/dialogs.qt.h"
#include "lib/shell_commands.h"
#include "platform/shell.h"

class QWebEngineProfile;
class QWebEngineView;
class QWebChannel;
class QWindow;
class QTimer;

namespace velko::platform::qt {

class QtShell;

// The one object a page's bridge talks to; it knows its window, so every call carries the caller.
class BridgeHost : public QObject {
    Q_OBJECT
public:
    BridgeHost(QtShell* shell, std::string label, QWebEnginePage* page);

    // kind: "invoke" for the application's commands, "shell" for the shell's own. The answer comes back
    // through answered() with the same id.
    Q_INVOKABLE void request(double id, const QString& kind, const QString& name, const QString& args_json);
    // A spare view has no window until one takes it; its page calls nothing before that.
    void set_label(std::string label) { m_label = std::move(label); }

Q_SIGNALS:
    void answered(double id, bool ok, const QString& payload_json);

private:
    void answer(double id, Result<JsonValue> result);
    QtShell* m_shell;
    std::string m_label;
    QWebEnginePage* m_page;
};

// A page that hands navigation decisions to the window's filter.
class FilteredPage : public QWebEnginePage {
    Q_OBJECT
public:
    using FileChooser = std::function<QStringList(FileSelectionMode, const QStringList&, const QStringList&)>;
    FilteredPage(QWebEngineProfile* profile, std::function<bool(const std::string&)> filter, FileChooser chooser,
                 QObject* parent);
    // A page made before its window was known (the spare view) learns whose picker it opens when taken.
    void set_chooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    // Called for every main-frame navigation the page accepts: the document it showed is about to go.
    void set_on_navigate(std::function<void()> handler) { m_on_navigate = std::move(handler); }
    // The host's own notice page: its links to the notice's actions are handed here, never loaded.
    void set_on_notice_action(std::function<void(const QString&)> handler) { m_on_notice_action = std::move(handler); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    // The file picker of the page's <input type=file>: the shell's own, dressed as its other dialogs.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& old_files, const QStringList& accepted) override;
    // The page's console lines reach the host's log as the engine writes them, kept on one line each.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    std::function<bool(const std::string&)> m_filter;
    FileChooser m_chooser;
    std::function<void()> m_on_navigate;
    std::function<void(const QString&)> m_on_notice_action;
};

class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit PageSchemeHandler(std::function<PageResponse(std::string_view)> serve, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    std::function<PageResponse(std::string_view)> m_serve;
};

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    AssetSchemeHandler(QtShell* shell, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QtShell* m_shell;
};

struct WindowRecord {
    std::string label;
    WindowOptions options;
    QPointer<QWebEngineView> view;  // the top-level widget
    QPointer<QWebEngineView> devtools;  // the developer tools' window, while open
    FilteredPage* page = nullptr;    // owned by the view
    bool application_page = true;    // false for an external URL
    bool shown = false;              // what the pages asked for; a hidden window stays mapped off-screen
    bool parked = false;             // mapped off-screen so that its page keeps rendering
    QRect placed;                    // where a parked window goes back to
    bool on_top = false;
    bool fullscreen = false;  // asked for; applied when a parked window is shown
    bool maximized = false;
    bool resting = false;  // parked or minimised: its page pauses its decorative animations
    PageEvents events;     // what the page asked for: only those events are run in it
    std::vector<std::function<void(WindowEventKind)>> handlers;
    std::function<bool()> close_guard;  // asked before any close; false keeps the window
    bool close_approved = false;        // the guard let it close: the close goes through
    CrashReloads crash_reloads;  // how often its page was loaded again after its renderer died
    std::optional<QUrl> given_up;  // the page no longer reloaded on its own, while the host's notice shows
    bool reviving = false;         // that page is loading again: scripts for it wait for the load
    std::vector<QString> scripts_after_load;
};

class QtShell : public Shell, public std::enable_shared_from_this<QtShell> {
public:
    QtShell(ShellBuilder builder, AppConfig config);
    ~QtShell() override;

    Result<void> build_window(const WindowOptions& options) override;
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
    Result<LogicalSize> window_inner_size(const std::string& label) override;
    Result<bool> window_is_visible(const std::string& label) override;
    Result<bool> window_is_fullscreen(const std::string& label) override;
    Result<void> window_set_fullscreen(const std::string& label, bool fullscreen) override;
    Result<bool> window_is_always_on_top(const std::string& label) override;
    Result<void> window_set_always_on_top(const std::string& label, bool on_top) override;
    Result<void> window_run_script(const std::string& label, const std::string& script) override;
    void on_window_event(const std::string& label, std::function<void(WindowEventKind)> handler) override;
    void guard_close(const std::string& label, std::function<bool()> allow) override;

    Result<void> emit(const std::string& event, const JsonValue& payload) override;
    Result<void> emit_to(const std::string& label, const std::string& event, const JsonValue& payload) override;
    Result<ListenerId> listen(const std::string& event, EventListener listener) override;
    Result<ListenerId> listen_sourced(const std::string& event, SourcedEventListener listener) override;
    void unlisten(ListenerId id) override;
    void pass_page_event_to_host(const std::string& source, const std::string& event, const JsonValue& payload) override;

    Result<std::filesystem::path> resource_dir() override;
    Result<std::filesystem::path> app_data_dir() override;
    Result<void> allow_asset_dir(const std::filesystem::path& dir) override;
    std::optional<MonitorArea> primary_monitor() override;
    std::optional<std::string> pick_folder(const std::string& title, const std::optional<std::string>& start) override;
    void notify_desktop(const DesktopNotification& notification) override;
    Result<WindowFacts> window_facts(const std::string& label) override;
    Result<void> window_toggle_maximize(const std::string& label) override;
    std::vector<ShellMonitor> monitors() override;
    std::optional<PhysicalPosition> cursor_position() override;
    void show_dialog(const std::string& label, const DialogRequest& request,
                     std::function<void(Result<DialogChoice>)> done) override;
    Result<std::filesystem::path> known_folder(KnownFolder folder) override;
    Result<RgbaImage> decode_image(const std::vector<std::uint8_t>& bytes) override;
    Result<void> toggle_devtools(const std::string& label) override;
    std::string shell_version() override;
    void keep_spare_view() override;

    void exit_app(int code) override;
    void hold_exit(std::chrono::steady_clock::time_point until) override;
    void release_exit() override;
    bool exit_held() override;
    void run_on_ui(std::function<void()> fn, bool wait) override;
    bool on_ui_thread() override;

    // Backend internals, UI thread unless said otherwise.
    Result<void> create_profile();
    [[noreturn]] void run(RunEventCallback on_event);
    void handle_page_call(const std::string& label, QWebEnginePage* page, const std::string& kind,
                          const std::string& name, const std::string& args_json,
                          std::function<void(Result<JsonValue>)> resolve);
    const AssetScope& asset_scope() const { return m_asset_scope; }
    void focus_window_changed(QWindow* now_focused);
    void tell_page_focused(const std::string& label);
    void call_host_listeners(const std::string& event, const std::string& payload_json, const std::string& source = {});
    // Whatever asks to close the window (UI thread): false when its guard keeps it open.
    bool close_allowed(const std::string& label);
    // A native window changed parent and now sits at (x, y) in it; a parked one goes off-screen again.
    void keep_parked(unsigned long native_window, int x, int y);
    // Tells the window's page whether it rests (parked or minimised), when that changed.
    void update_resting(const std::string& label);
    // Tells the window's page its state (resizable, maximised, fullscreen), which decides its resize edges.
    void tell_window_state(const std::string& label);

    // The file picker of a window's page; waits for the user (or the test hook) as the engine needs.
    QStringList choose_page_files(const std::string& label, QWebEnginePage::FileSelectionMode mode,
                                  const QStringList& old_files, const QStringList& accepted);

private:
    // The interface language the window's page shows, once the page has said it.
    void page_language(const std::string& label, std::function<void(DialogLanguage)> done);
    // The file picker a window's page opens, as its FilteredPage calls it.
    FilteredPage::FileChooser page_chooser(const std::string& label);
    WindowRecord* find(const std::string& label);
    template <class T, class Op>
    Result<T> on_window(const std::string& label, Op op);
    void deliver_to_pages(const std::optional<std::string>& label, const std::string& event,
                          const std::string& payload_json);
    void window_destroyed(const std::string& label);
    void raise_window_event(const std::string& label, WindowEventKind kind);
    // Raises page_left for the window when its page loads another document, reloads or loses its renderer.
    void watch_page_leaving(FilteredPage* page, QObject* context, const std::string& label);
    // A window whose renderer died shows nothing until its page is loaded again: load it at the route it
    // showed, a few times a minute at most.
    void reload_after_renderer_died(const std::string& label, FilteredPage* page,
                                    QWebEnginePage::RenderProcessTerminationStatus status, int exit_code);
    void renew_page(const std::string& label, FilteredPage* dead, const QUrl& url);
    // In place of a page given up on: what happened and what the user can do, in the pages' language.
    void show_page_given_up(const std::string& label, FilteredPage* dead, const QUrl& url);
    // Loads the page given up on again (the user asked, or the window is shown or opened again).
    void revive_page(WindowRecord& record);
    void attach_page(FilteredPage* page, QWebEngineView* view, const std::string& label, const WindowOptions& options,
                     bool application_page);
    void park(WindowRecord& record);
    void unpark(WindowRecord& record);
    void watch_resting(WindowRecord& record);
    void schedule_spare();
    void make_spare();
    void drop_spare();
    // The spare view becomes the window `options` asks for; false when there is none that fits.
    bool adopt_spare(const WindowOptions& options);
    Result<JsonValue> shell_command(const std::string& label, const std::string& name, const JsonValue& args);
    // The pages' HTTP requests answer from the client's own thread, never holding up the UI thread.
    void start_http_fetch(const std::string& label, const JsonValue& args, std::function<void(Result<JsonValue>)> resolve);
    Result<JsonValue> cancel_http_fetch(const std::string& label, const JsonValue& args);
    Result<HttpClient*> http_client();
    // The file storage, for credential-less GETs only, with a smaller reply cap.
    Result<HttpClient*> storage_http_client();
    [[noreturn]] void shut_down_and_exit(int code);
    // Ends the run loop with the code (UI thread): the exit request proper, once any held work allows it.
    void end_loop(int code);
    // The exit request that waited for held work ends the loop now (UI thread).
    void end_held_exit();
    // An exit waiting for held work ends when the hold does, wherever it moved (UI thread).
    void rearm_held_exit();
    // SIGTERM, SIGINT and SIGHUP end the application through exit_app, as a quit through the window does.
    void watch_stop_requests();

    ShellBuilder m_builder;
    AppConfig m_config;
    std::thread::id m_ui_thread;
    QWebEngineProfile* m_profile = nullptr;
    PageSchemeHandler* m_page_handler = nullptr;
    AssetSchemeHandler* m_asset_handler = nullptr;
    QString m_bridge_script;

    std::map<std::string, std::unique_ptr<WindowRecord>> m_windows;  // UI thread only
    // The spare view (UI thread only): no label, not in m_windows, parked; loaded once its page finished.
    std::unique_ptr<WindowRecord> m_spare;
    BridgeHost* m_spare_bridge = nullptr;
    bool m_spare_loaded = false;
    bool m_spare_scheduled = false;
    std::vector<std::string> m_window_order;
    std::string m_focused;

    std::mutex m_listeners_mutex;
    std::map<ListenerId, std::pair<std::string, SourcedEventListener>> m_listeners;
    ListenerId m_next_listener = 1;

    AssetScope m_asset_scope;

    std::atomic<bool> m_loop_running{false};
    std::atomic<bool> m_exiting{false};
    std::atomic<int> m_exit_code{0};
    bool m_stop_requested = false;  // UI thread only: a stop signal has asked for the exit
    // Until when an exit waits for the pages' held work, in steady-clock milliseconds; 0 when none is held.
    std::atomic<std::int64_t> m_exit_hold_until{0};
    std::optional<int> m_held_exit;  // UI thread only: the code of an exit request waiting for held work
    QTimer* m_held_exit_timer = nullptr;  // UI thread only: ends that request when the hold runs out
    // The language a page last said it shows (UI thread only): what a window speaks when no page lives.
    std::optional<DialogLanguage> m_pages_language;
    bool m_loop_ended = false;       // UI thread only: the loop was asked to end
    RunEventCallback m_on_event;
    std::uint32_t m_last_notification = 0;  // UI thread only: the notification the next one replaces
    std::unique_ptr<HttpClient> m_http;  // made at the first request; UI thread only
    std::unique_ptr<HttpClient> m_storage_http;  // likewise
    std::unique_ptr<ShellCommands> m_commands;  // the shell commands every shell serves alike
};

// Runs op on the window's record on the UI thread; a window that is gone answers so.
template <class T, class Op>
Result<T> QtShell::on_window(const std::string& label, Op op) {
    std::optional<Result<T>> result;
    run_on_ui(
        [&] {
            WindowRecord* record = find(label);
            if (!record) {
                result.emplace(fail(format("window not found: {}", label)));
                return;
            }
            result.emplace(op(*record));
        },
        true);
    if (!result) return fail("the application is shutting down");
    return std::move(*result);
}

// The schemes must be known before the application object exists.
void register_page_schemes();
// Chromium switches the engine starts with.
std::vector<std::string> engine_arguments();
// The script injected into every document; it stays inert outside the application's origin.
QString bridge_script(const std::string& page_config_json);

inline constexpr const char* app_scheme = "velko";
inline constexpr const char* asset_scheme = "asset";

}  // namespace velko::platform::qt
