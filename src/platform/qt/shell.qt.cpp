#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "lib/log.h"
#include "lib/text.h"
#include "platform/capture.h"
#include "platform/qt/qt_shell.h"
#include "platform/runtime.h"
#include "platform/stop_signals.h"
#include "platform/system.h"

namespace velko::platform::qt {

namespace {

std::int64_t steady_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

QtShell::QtShell(ShellBuilder builder, AppConfig config)
    : m_builder(std::move(builder)), m_config(std::move(config)), m_ui_thread(std::this_thread::get_id()),
      m_commands(std::make_unique<ShellCommands>(*this, ShellFacts{m_config.identifier, m_config.version})) {}

QtShell::~QtShell() = default;

bool QtShell::on_ui_thread() { return std::this_thread::get_id() == m_ui_thread; }

void QtShell::run_on_ui(std::function<void()> fn, bool wait) {
    if (on_ui_thread()) {
        fn();
        return;
    }
    auto* app = QCoreApplication::instance();
    if (!app) return;
    // Waiting on a loop that has ended would never return.
    if (wait && !m_exiting.load()) {
        QMetaObject::invokeMethod(app, std::move(fn), Qt::BlockingQueuedConnection);
    } else if (!wait) {
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    }
}

// ---- Application events ----------------------------------------------------------------------------

Result<void> QtShell::emit(const std::string& event, const JsonValue& payload) {
    if (!is_valid_event_name(event)) return fail(format("invalid event name `{}`", event));
    std::string payload_json = dump_compact(payload);
    call_host_listeners(event, payload_json);
    deliver_to_pages(std::nullopt, event, payload_json);
    return ok();
}

Result<void> QtShell::emit_to(const std::string& label, const std::string& event, const JsonValue& payload) {
    if (!is_valid_event_name(event)) return fail(format("invalid event name `{}`", event));
    deliver_to_pages(label, event, dump_compact(payload));
    return ok();
}

Result<ListenerId> QtShell::listen(const std::string& event, EventListener listener) {
    return listen_sourced(event, [listener = std::move(listener)](const std::string&, const std::string& payload) {
        listener(payload);
    });
}

Result<ListenerId> QtShell::listen_sourced(const std::string& event, SourcedEventListener listener) {
    if (!is_valid_event_name(event)) return fail(format("invalid event name `{}`", event));
    std::lock_guard lock(m_listeners_mutex);
    ListenerId id = m_next_listener++;
    m_listeners.emplace(id, std::make_pair(event, std::move(listener)));
    return id;
}

void QtShell::unlisten(ListenerId id) {
    std::lock_guard lock(m_listeners_mutex);
    m_listeners.erase(id);
}

void QtShell::pass_page_event_to_host(const std::string& source, const std::string& event, const JsonValue& payload) {
    // Host listeners of page events run on the async run time, never on the UI thread.
    Runtime::instance().spawn([self = shared_from_this(), source, event, payload = dump_compact(payload)] {
        self->call_host_listeners(event, payload, source);
    });
}

void QtShell::call_host_listeners(const std::string& event, const std::string& payload_json, const std::string& source) {
    std::vector<SourcedEventListener> matching;
    {
        std::lock_guard lock(m_listeners_mutex);
        for (const auto& [id, entry] : m_listeners)
            if (entry.first == event) matching.push_back(entry.second);
    }
    // Called without the lock, so a listener may listen, unlisten or emit in turn.
    for (const auto& listener : matching) {
        try {
            listener(source, payload_json);
        } catch (const std::exception& error) {
            log_stderr(format("[系统] listener of {} failed: {}", event, one_line(error.what())));
        }
    }
}

void QtShell::deliver_to_pages(const std::optional<std::string>& label, const std::string& event,
                               const std::string& payload_json) {
    QString script = QStringLiteral("window.__velko_deliver&&window.__velko_deliver(%1,%2)")
                         .arg(QString::fromStdString(dump_compact(JsonValue(event))),
                              QString::fromStdString(payload_json));
    run_on_ui(
        [this, label, event, script] {
            for (const auto& name : m_window_order) {
                if (label && name != *label) continue;
                WindowRecord* record = find(name);
                if (!record || !record->application_page || !record->page) continue;
                // A page with no handler for the event would parse the whole script only to drop it.
                if (!record->events.wants(event)) continue;
                // A page that navigated away from the application's origin gets no application events.
                if (record->page->url().scheme() != QLatin1String(app_scheme)) continue;
                record->page->runJavaScript(script, QWebEngineScript::MainWorld);
            }
        },
        false);
}

// ---- Folders and the asset scope -------------------------------------------------------------------

Result<std::filesystem::path> QtShell::resource_dir() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return fail(format("cannot resolve the executable's folder: {}", error.message()));
    return executable.parent_path();
}

Result<std::filesystem::path> QtShell::app_data_dir() {
    auto root = user_data_root();
    if (!root) return fail("cannot resolve the user's data folder: HOME is not set");
    std::filesystem::path folder = std::filesystem::path(*root) / m_config.identifier;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(format("cannot create {}: {}", folder.string(), error.message()));
    return folder;
}

Result<void> QtShell::allow_asset_dir(const std::filesystem::path& dir) { return m_asset_scope.allow(dir); }

// The same monitor the screen grab takes, so that a remote click lands where the viewer saw it.
std::optional<MonitorArea> QtShell::primary_monitor() {
    auto monitor = desktop_primary_monitor();
    if (!monitor) return std::nullopt;
    return MonitorArea{monitor->left, monitor->top, static_cast<std::uint32_t>(monitor->width),
                       static_cast<std::uint32_t>(monitor->height)};
}

std::optional<std::string> QtShell::pick_folder(const std::string& title, const std::optional<std::string>& start) {
    std::optional<std::string> chosen;
    run_on_ui(
        [&] {
            // Qt's own dialog: without a desktop portal the native one may not come up at all.
            QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
            QString folder = QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title),
                                                               QString::fromStdString(start.value_or("")), options);
            if (!folder.isEmpty()) chosen = QDir::toNativeSeparators(folder).toStdString();
        },
        true);
    return chosen;
}

// ---- Run loop and exit -----------------------------------------------------------------------------

Result<void> QtShell::create_profile() {
    auto data = app_data_dir();
    if (!data) return data.failure();
    auto resources = resource_dir();
    if (resources) (void)allow_asset_dir(*resources);

    // One named, disk-backed profile: page storage is shared by every window and kept across starts.
    m_profile = new QWebEngineProfile(QStringLiteral("webview"), qApp);
    const QString storage = QString::fromStdString((*data / "webview").string());
    m_profile->setPersistentStoragePath(storage);
    m_profile->setCachePath(storage + QStringLiteral("/cache"));
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);

    m_page_handler = new PageSchemeHandler(m_config.serve_page, m_profile);
    m_asset_handler = new AssetSchemeHandler(this, m_profile);
    m_profile->installUrlSchemeHandler(app_scheme, m_page_handler);
    m_profile->installUrlSchemeHandler(asset_scheme, m_asset_handler);

    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("velko-bridge"));
    bridge.setSourceCode(bridge_script(m_config.page_config_json));
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::MainWorld);
    bridge.setRunsOnSubFrames(false);
    m_profile->scripts()->insert(bridge);
    return ok();
}

void QtShell::exit_app(int code) {
    if (m_exiting.load()) return;
    m_exit_code = code;
    if (!m_loop_running.load()) {
        // No loop to hand the request to: clean up here and end at once.
        if (on_ui_thread()) shut_down_and_exit(code);
        std::fflush(nullptr);
        std::_Exit(code);
    }
    run_on_ui(
        [this, code] {
            if (m_exiting.load() || !m_loop_running.load() || m_held_exit) return;
            auto left = std::chrono::milliseconds(m_exit_hold_until.load() - steady_now_ms());
            if (left.count() <= 0) return end_loop(code);
            // The application looks closed at once; the pages go on with their work out of sight.
            m_held_exit = code;
            log_stdout(format("[系统] 退出前等待页面的收尾工作结束，最多 {} 毫秒", left.count()));
            for (const auto& label : list_windows()) (void)window_hide(label);
            rearm_held_exit();
        },
        false);
}

void QtShell::end_loop(int code) {
    if (m_loop_ended) return;
    m_loop_ended = true;
    if (m_on_event) m_on_event(shared_from_this(), RunEvent::exit_requested);
    QCoreApplication::exit(code);
}

void QtShell::end_held_exit() {
    if (!m_held_exit || m_exiting.load()) return;
    end_loop(*m_held_exit);
}

void QtShell::rearm_held_exit() {
    if (!m_held_exit) return;
    auto left = m_exit_hold_until.load() - steady_now_ms();
    if (left <= 0) return end_held_exit();
    if (!m_held_exit_timer) {
        m_held_exit_timer = new QTimer(qApp);
        m_held_exit_timer->setSingleShot(true);
        QObject::connect(m_held_exit_timer, &QTimer::timeout, qApp, [this] { rearm_held_exit(); });
    }
    m_held_exit_timer->start(static_cast<int>(std::min<std::int64_t>(left, 24 * 3600 * 1000)));
}

void QtShell::hold_exit(std::chrono::steady_clock::time_point until) {
    m_exit_hold_until =
        std::chrono::duration_cast<std::chrono::milliseconds>(until.time_since_epoch()).count();
    run_on_ui([this] { rearm_held_exit(); }, false);
}

void QtShell::release_exit() {
    m_exit_hold_until = 0;
    run_on_ui(
        [this] {
            if (!m_held_exit) return;
            log_stdout("[系统] 页面的收尾工作已结束，退出应用");
            end_held_exit();
        },
        false);
}

bool QtShell::exit_held() { return m_exit_hold_until.load() > steady_now_ms(); }

void QtShell::watch_stop_requests() {
    auto fd = watch_stop_signals();
    if (!fd) {
        log_stderr(format("[系统] {}", fd.error()));
        return;
    }
    auto* notifier = new QSocketNotifier(*fd, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [this, fd = *fd] {
        for (std::string name = read_stop_signal(fd); !name.empty(); name = read_stop_signal(fd)) {
            // The first one ends the application. A second SIGTERM or SIGINT ends the process where it is
            // raised and never comes here; a repeated SIGHUP must not cut the clean-up short.
            if (m_stop_requested) continue;
            m_stop_requested = true;
            log_stdout(format("[系统] 收到 {}，退出应用", name));
            exit_app(0);
        }
    });
}

void QtShell::run(RunEventCallback on_event) {
    m_on_event = std::move(on_event);
    watch_stop_requests();
    QTimer::singleShot(0, qApp, [this] {
        auto self = shared_from_this();
        if (m_builder.setup) {
            auto done = m_builder.setup(self);
            if (!done) {
                log_stderr(format("Failed to setup app: {}", done.error()));
                std::fflush(nullptr);
                show_start_failure(done.error());
                std::_Exit(1);
            }
        }
        if (m_on_event) m_on_event(self, RunEvent::ready);
    });
    m_loop_running = true;
    int code = QApplication::exec();
    m_loop_running = false;
    m_exiting = true;
    if (code != m_exit_code.load() && code != 0) m_exit_code = code;
    if (m_on_event) m_on_event(shared_from_this(), RunEvent::final_exit);
    shut_down_and_exit(m_exit_code.load());
}

void QtShell::shut_down_and_exit(int code) {
    m_exiting = true;
    // Pages first, then the profile that holds their storage, so everything they stored is written out.
    for (auto& [label, record] : m_windows) {
        record->handlers.clear();
        if (record->view) delete record->view.data();
    }
    m_windows.clear();
    m_window_order.clear();
    if (m_spare && m_spare->view) delete m_spare->view.data();
    m_spare.reset();
    delete m_profile;
    m_profile = nullptr;
    // The engine writes page storage out when it shuts down with the application object; ending the
    // process before that would lose the last changes.
    QCoreApplication::processEvents();
    delete QCoreApplication::instance();
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace velko::platform::qt
