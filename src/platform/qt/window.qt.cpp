#include <algorithm>
#include <cmath>
#include <utility>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWindow>

#include "lib/json.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/capture.h"
#include "platform/qt/parked_window_keeper.h"
#include "platform/qt/qt_shell.h"
#include "platform/system.h"

namespace velko::platform::qt {

namespace {

// Every close of a window comes here as a close event, whoever asked: a page's command or window.close(),
// the host's notice, the window manager (Alt+F4, its close action), the session ending. The window's guard
// may keep it open.
class CloseGuardFilter : public QObject {
public:
    CloseGuardFilter(QtShell* shell, std::string label, QObject* parent)
        : QObject(parent), m_shell(shell), m_label(std::move(label)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || m_shell->close_allowed(m_label)) return QObject::eventFilter(watched, event);
        event->ignore();
        return true;
    }

private:
    QtShell* m_shell;
    std::string m_label;
};

// The window system refuses sizes outside 1..32767; a size from a page must never end the process.
int window_extent(double value) {
    if (std::isnan(value) || value < 1) return 1;
    if (value > 32767) return 32767;
    return static_cast<int>(std::lround(value));
}

// A minimum side: 0 (or anything below 1) leaves it free.
int minimum_extent(double value) {
    if (std::isnan(value) || value < 1) return 0;
    return window_extent(value);
}

// The minimum a resizable window gets: what was asked, never above the size the window is given, so that
// a page that asks for a size always gets it.
QSize minimum_within(double width, double height, QSize size) {
    return QSize(minimum_extent(width), minimum_extent(height)).boundedTo(size);
}

// Far outside every screen: a parked window stays mapped there so that its page keeps painting.
constexpr int parked_x = -30000;
constexpr int parked_y = -30000;

Qt::WindowFlags flags_for(const WindowOptions& options, bool on_top, bool parked) {
    Qt::WindowFlags flags = Qt::Window;
    if (options.decorations) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (options.minimizable) flags |= Qt::WindowMinimizeButtonHint;
        if (options.maximizable) flags |= Qt::WindowMaximizeButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    if (!options.shadow) flags |= Qt::NoDropShadowWindowHint;
    if (on_top) flags |= Qt::WindowStaysOnTopHint;
    if (parked) flags |= Qt::X11BypassWindowManagerHint;
    return flags;
}

// A transparent window needs a compositing manager to show through. Without one its see-through parts
// show black, and the engine's frames pile up on each other instead of replacing one another (a moving
// picture leaves trails), so such a window that names a background colour is built opaque on it instead.
// A desktop that cannot be asked is taken to show transparency.
bool transparency_shown() { return desktop_shows_transparency().value_or(true); }

QRect centred(const QSize& size, QScreen* screen) {
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return QRect(QPoint(0, 0), size);
    QRect area = screen->availableGeometry();
    return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                 size.width(), size.height());
}

void paint_background(QWebEngineView* view, QWebEnginePage* page, const Rgba& c) {
    QColor colour(c.r, c.g, c.b, c.a);
    page->setBackgroundColor(colour);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, colour);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
}

// Gives a new window's view its size (fixed, or resizable down to its minimum) and answers where the window
// goes when it is shown on the screen.
QRect size_and_place(QWidget* view, const WindowOptions& options, QScreen* screen) {
    QSize size(window_extent(options.width), window_extent(options.height));
    if (!options.resizable) view->setFixedSize(size);
    else view->setMinimumSize(minimum_within(options.min_width, options.min_height, size));
    QRect geometry = options.centered ? centred(size, screen) : QRect(QPoint(0, 0), size);
    if (!options.centered && screen) geometry.moveTopLeft(screen->availableGeometry().topLeft());
    return geometry;
}

// The first page of a window: the application at its route, or the external page.
QUrl window_url(const WindowOptions& options) {
    if (options.external_url) return QUrl(QString::fromStdString(*options.external_url));
    return QUrl(QStringLiteral("%1://localhost/index.html#%2")
                    .arg(QString::fromLatin1(app_scheme), QString::fromStdString(options.route)));
}

}  // namespace

FilteredPage::FilteredPage(QWebEngineProfile* profile, std::function<bool(const std::string&)> filter,
                           FileChooser chooser, QObject* parent)
    : QWebEnginePage(profile, parent), m_filter(std::move(filter)), m_chooser(std::move(chooser)) {}

QStringList FilteredPage::chooseFiles(FileSelectionMode mode, const QStringList& old_files, const QStringList& accepted) {
    if (!m_chooser) return QWebEnginePage::chooseFiles(mode, old_files, accepted);
    return m_chooser(mode, old_files, accepted);
}

void FilteredPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                            const QString& source) {
    // A page logs what it was sent (a cloud address, a server's text): a line break, a Unicode separator or
    // an escape in it would forge a log line of its own or drive the terminal that reads the log.
    const QString kept = QString::fromStdString(one_line(message.toStdString()));
    QWebEnginePage::javaScriptConsoleMessage(level, kept, line, source);
}

namespace {

// The host's notice in a window whose page it no longer reloads, and its two actions: links to these paths
// of the application's origin, caught before they load.
constexpr const char* notice_path = "/.page-given-up";
constexpr const char* notice_reload = "/.page-given-up/reload";
constexpr const char* notice_close = "/.page-given-up/close";

QString notice_action_of(const QUrl& url) {
    if (url.scheme() != QLatin1String(app_scheme) || url.host() != QLatin1String("localhost")) return {};
    const QString path = url.path();
    if (path == QLatin1String(notice_reload) || path == QLatin1String(notice_close)) return path;
    return {};
}

// Plain markup without script, in the pages' dark colours: the page's own renderer is what kept dying.
QString given_up_notice(DialogLanguage language, std::size_t reloads) {
    const bool chinese = language == DialogLanguage::chinese;
    const QString heading = chinese ? QStringLiteral("页面无法显示") : QStringLiteral("This page cannot be shown");
    const QString what = chinese ? QStringLiteral("这个窗口的页面反复崩溃，一分钟内已重新加载 %1 次，不再自动重新加载。")
                                 : QStringLiteral("The page of this window kept crashing. It was reloaded %1 times "
                                                  "within a minute and is no longer reloaded on its own.");
    const QString todo = chinese ? QStringLiteral("可以重新加载页面再试一次，或者关闭这个窗口。")
                                 : QStringLiteral("You can reload the page to try again, or close this window.");
    const QString reload = chinese ? QStringLiteral("重新加载") : QStringLiteral("Reload");
    const QString close = chinese ? QStringLiteral("关闭窗口") : QStringLiteral("Close window");
    return QStringLiteral(
               "<!doctype html><html lang=\"%1\"><head><meta charset=\"utf-8\"><title>%2</title><style>"
               "html,body{margin:0;height:100%;background:#202123;color:#e6e6e6;"
               "font:14px/1.6 \"Noto Sans CJK SC\",\"PingFang SC\",\"Microsoft YaHei\",\"DejaVu Sans\",sans-serif}"
               "main{box-sizing:border-box;height:100%;display:flex;flex-direction:column;justify-content:center;"
               "align-items:center;padding:24px;text-align:center}"
               "h1{margin:0 0 12px;font-size:18px;font-weight:600}p{margin:0 0 8px;color:#8b8b8b;max-width:480px}"
               "nav{margin-top:20px;display:flex;gap:12px}"
               "a{display:inline-block;min-width:96px;padding:6px 16px;border-radius:4px;border:1px solid #3a3a3a;"
               "background:#2c2c2c;color:#e6e6e6;text-decoration:none}"
               "a:hover{border-color:#4b48ff}a.primary{background:#4b48ff;border-color:#4b48ff;color:#fff}"
               "</style></head><body><main data-page-given-up><h1>%2</h1><p>%3</p><p>%4</p><nav>"
               "<a class=\"primary\" data-action=\"reload\" href=\"%5\">%6</a>"
               "<a data-action=\"close\" href=\"%7\">%8</a></nav></main></body></html>")
        .arg(chinese ? QStringLiteral("zh-cn") : QStringLiteral("en"), heading, what.arg(reloads), todo,
             QString::fromLatin1(notice_reload), reload, QString::fromLatin1(notice_close), close);
}

}  // namespace

bool FilteredPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
    if (m_on_notice_action && is_main_frame) {
        if (const QString action = notice_action_of(url); !action.isEmpty()) {
            // After the engine's own call has returned: an action may close the window this page lives in.
            QMetaObject::invokeMethod(this, [handler = m_on_notice_action, action] { handler(action); },
                                      Qt::QueuedConnection);
            return false;
        }
    }
    if (m_filter && is_main_frame && !m_filter(url.toString().toStdString())) return false;
    const bool accepted = QWebEnginePage::acceptNavigationRequest(url, type, is_main_frame);
    // Only a new document asks here: a change of the hash route stays in the same document and never does.
    if (accepted && is_main_frame && m_on_navigate) m_on_navigate();
    return accepted;
}

FilteredPage::FileChooser QtShell::page_chooser(const std::string& label) {
    return [this, label](QWebEnginePage::FileSelectionMode mode, const QStringList& old_files, const QStringList& accepted) {
        return choose_page_files(label, mode, old_files, accepted);
    };
}

WindowRecord* QtShell::find(const std::string& label) {
    auto found = m_windows.find(label);
    if (found == m_windows.end() || !found->second->view) return nullptr;
    return found->second.get();
}

Result<void> QtShell::build_window(const WindowOptions& options) {
    std::optional<Result<void>> result;
    run_on_ui(
        [&] {
            if (!is_valid_event_name(options.label)) {
                result.emplace(fail(format(
                    "window label `{}` may only hold letters, digits, `-`, `/`, `:` and `_`", options.label)));
                return;
            }
            if (find(options.label)) {
                result.emplace(fail(format("a window with label `{}` already exists", options.label)));
                return;
            }
            if (!m_profile) {
                result.emplace(fail("the web profile is not ready"));
                return;
            }
            if (adopt_spare(options)) {
                result.emplace(ok());
                return;
            }
            auto record = std::make_unique<WindowRecord>();
            record->label = options.label;
            record->options = options;
            record->application_page = !options.external_url.has_value();
            record->on_top = options.always_on_top;

            QWidget* owner = nullptr;
            if (options.owner_label)
                if (WindowRecord* found = find(*options.owner_label)) owner = found->view;
            auto* view = new QWebEngineView(owner);
            record->view = view;
            view->setAttribute(Qt::WA_DeleteOnClose);
            view->setWindowTitle(QString::fromStdString(options.title));

            auto* page = new FilteredPage(m_profile, options.navigation_filter, page_chooser(options.label), view);
            record->page = page;
            if (options.transparent && (!options.background || transparency_shown())) {
                view->setAttribute(Qt::WA_TranslucentBackground);
                page->setBackgroundColor(Qt::transparent);
            } else if (options.background) {
                paint_background(view, page, *options.background);
            }
            attach_page(page, view, options.label, options, record->application_page);

            const std::string label = options.label;
            QObject::connect(view, &QObject::destroyed, qApp, [this, label] { window_destroyed(label); });
            view->installEventFilter(new CloseGuardFilter(this, label, view));

            const QRect geometry =
                size_and_place(view, options, owner ? owner->screen() : QGuiApplication::primaryScreen());
            record->placed = geometry;
            record->fullscreen = options.fullscreen;

            const QUrl url = window_url(options);

            WindowRecord& placed = *record;
            m_windows[label] = std::move(record);
            m_window_order.push_back(label);

            if (options.visible) {
                view->setWindowFlags(flags_for(options, placed.on_top, false));
                view->setGeometry(geometry);
                placed.shown = true;
                if (options.fullscreen) view->showFullScreen();
                else view->show();
            } else {
                park(placed);
            }
            watch_resting(placed);
            page->load(url);
            result.emplace(ok());
        },
        true);
    if (!result) return fail("the application is shutting down");
    return std::move(*result);
}

// A hidden window is never unmapped: it sits off-screen, out of the window manager's hands, where its page
// still gets animation frames and real layout. The shell reports it as not visible.
void QtShell::park(WindowRecord& record) {
    QWebEngineView* view = record.view;
    if (record.parked) return;
    if (view->isVisible() && !view->isMinimized()) record.placed = view->geometry();
    record.parked = true;
    view->setAttribute(Qt::WA_ShowWithoutActivating, true);
    view->setWindowFlags(flags_for(record.options, record.on_top, true));
    view->setGeometry(QRect(QPoint(parked_x, parked_y), record.placed.size()));
    view->show();
    update_resting(record.label);
}

void QtShell::keep_parked(unsigned long native_window, int x, int y) {
    if (x == parked_x && y == parked_y) return;
    if (m_spare && m_spare->view && m_spare->view->internalWinId() == native_window) {
        move_native_window(native_window, parked_x, parked_y);
        return;
    }
    for (const auto& entry : m_windows) {
        const WindowRecord& record = *entry.second;
        if (record.parked && record.view && record.view->internalWinId() == native_window) {
            move_native_window(native_window, parked_x, parked_y);
            return;
        }
    }
}

void QtShell::unpark(WindowRecord& record) {
    QWebEngineView* view = record.view;
    if (!record.parked) return;
    record.parked = false;
    view->setAttribute(Qt::WA_ShowWithoutActivating, false);
    view->setWindowFlags(flags_for(record.options, record.on_top, false));
    view->setGeometry(record.placed);
    if (record.fullscreen) view->showFullScreen();
    else if (record.maximized) view->showMaximized();
    else view->show();
    update_resting(record.label);
}

bool QtShell::window_exists(const std::string& label) {
    bool exists = false;
    run_on_ui([&] { exists = find(label) != nullptr; }, true);
    return exists;
}

std::vector<std::string> QtShell::list_windows() {
    std::vector<std::string> labels;
    run_on_ui(
        [&] {
            for (const auto& label : m_window_order)
                if (find(label)) labels.push_back(label);
        },
        true);
    return labels;
}

Result<void> QtShell::window_show(const std::string& label) {
    return on_window<void>(label, [this](WindowRecord& record) -> Result<void> {
        record.shown = true;
        if (record.parked) unpark(record);
        else record.view->show();
        // Shown or opened again: whoever asks wants the page, not the notice that it was given up on.
        revive_page(record);
        return ok();
    });
}

Result<void> QtShell::window_hide(const std::string& label) {
    return on_window<void>(label, [this](WindowRecord& record) -> Result<void> {
        record.shown = false;
        park(record);
        return ok();
    });
}

Result<void> QtShell::window_close(const std::string& label) {
    return on_window<void>(label, [](WindowRecord& record) -> Result<void> {
        record.view->close();
        return ok();
    });
}

Result<void> QtShell::window_minimize(const std::string& label) {
    return on_window<void>(label, [](WindowRecord& record) -> Result<void> {
        if (!record.parked) record.view->showMinimized();
        return ok();
    });
}

Result<void> QtShell::window_unminimize(const std::string& label) {
    return on_window<void>(label, [](WindowRecord& record) -> Result<void> {
        if (record.view->isMinimized())
            record.view->setWindowState(record.view->windowState() & ~Qt::WindowMinimized);
        return ok();
    });
}

Result<bool> QtShell::window_is_minimized(const std::string& label) {
    return on_window<bool>(label, [](WindowRecord& record) -> Result<bool> { return record.view->isMinimized(); });
}

Result<void> QtShell::window_maximize(const std::string& label) {
    return on_window<void>(label, [](WindowRecord& record) -> Result<void> {
        record.maximized = true;
        if (!record.parked) record.view->showMaximized();
        return ok();
    });
}

Result<void> QtShell::window_focus(const std::string& label) {
    return on_window<void>(label, [](WindowRecord& record) -> Result<void> {
        if (record.parked) return ok();
        record.view->raise();
        record.view->activateWindow();
        return ok();
    });
}

Result<void> QtShell::window_center(const std::string& label) {
    return on_window<void>(label, [](WindowRecord& record) -> Result<void> {
        if (record.parked) {
            record.placed = centred(record.placed.size(), QGuiApplication::primaryScreen());
            return ok();
        }
        QRect frame = centred(record.view->frameGeometry().size(), record.view->screen());
        record.view->move(frame.topLeft());
        return ok();
    });
}

Result<void> QtShell::window_set_inner_size(const std::string& label, double width, double height) {
    return on_window<void>(label, [width, height](WindowRecord& record) -> Result<void> {
        QSize size(window_extent(width), window_extent(height));
        if (!record.options.resizable) record.view->setFixedSize(size);
        else record.view->resize(size.expandedTo(record.view->minimumSize()));
        record.placed.setSize(size.expandedTo(record.view->minimumSize()));
        return ok();
    });
}

Result<void> QtShell::window_set_min_inner_size(const std::string& label, double width, double height) {
    return on_window<void>(label, [width, height](WindowRecord& record) -> Result<void> {
        if (!record.options.resizable) return ok();
        record.view->setMinimumSize(QSize(minimum_extent(width), minimum_extent(height)));
        return ok();
    });
}

Result<LogicalSize> QtShell::window_inner_size(const std::string& label) {
    return on_window<LogicalSize>(label, [](WindowRecord& record) -> Result<LogicalSize> {
        QSize size = record.view->size();
        return LogicalSize{static_cast<double>(size.width()), static_cast<double>(size.height())};
    });
}

Result<bool> QtShell::window_is_visible(const std::string& label) {
    return on_window<bool>(label, [](WindowRecord& record) -> Result<bool> {
        return record.shown && !record.parked && record.view->isVisible();
    });
}

Result<bool> QtShell::window_is_fullscreen(const std::string& label) {
    return on_window<bool>(label, [](WindowRecord& record) -> Result<bool> {
        return record.parked ? record.fullscreen : record.view->isFullScreen();
    });
}

Result<void> QtShell::window_set_fullscreen(const std::string& label, bool fullscreen) {
    return on_window<void>(label, [fullscreen](WindowRecord& record) -> Result<void> {
        record.fullscreen = fullscreen;
        if (record.parked) return ok();
        if (fullscreen) record.view->showFullScreen();
        else if (record.maximized) record.view->showMaximized();
        else record.view->showNormal();
        return ok();
    });
}

Result<bool> QtShell::window_is_always_on_top(const std::string& label) {
    return on_window<bool>(label, [](WindowRecord& record) -> Result<bool> { return record.on_top; });
}

Result<void> QtShell::window_set_always_on_top(const std::string& label, bool on_top) {
    return on_window<void>(label, [on_top](WindowRecord& record) -> Result<void> {
        record.on_top = on_top;
        // Through the native window: changing the widget's flags would hide the window.
        if (QWindow* native = record.view->windowHandle()) native->setFlag(Qt::WindowStaysOnTopHint, on_top);
        return ok();
    });
}

Result<void> QtShell::window_run_script(const std::string& label, const std::string& script) {
    return on_window<void>(label, [&script](WindowRecord& record) -> Result<void> {
        // A page loading again after it was given up on has no document yet to run a script in.
        if (record.reviving) {
            record.scripts_after_load.push_back(QString::fromStdString(script));
            return ok();
        }
        record.page->runJavaScript(QString::fromStdString(script), QWebEngineScript::MainWorld);
        return ok();
    });
}

void QtShell::on_window_event(const std::string& label, std::function<void(WindowEventKind)> handler) {
    run_on_ui(
        [&] {
            if (WindowRecord* record = find(label)) record->handlers.push_back(std::move(handler));
        },
        true);
}

void QtShell::guard_close(const std::string& label, std::function<bool()> allow) {
    run_on_ui(
        [&] {
            if (WindowRecord* record = find(label)) record->close_guard = std::move(allow);
        },
        true);
}

bool QtShell::close_allowed(const std::string& label) {
    WindowRecord* record = find(label);
    if (!record || !record->close_guard || record->close_approved || m_exiting.load()) return true;
    // The guard is asked right after the window's own close event, never inside it: what it does instead
    // (hiding the window) changes the native window that event belongs to.
    QTimer::singleShot(0, record->view.data(), [this, label] {
        WindowRecord* record = find(label);
        if (!record || !record->close_guard || m_exiting.load()) return;
        auto guard = record->close_guard;  // the guard may replace itself
        if (!guard()) return;
        record = find(label);
        if (!record) return;
        record->close_approved = true;
        record->view->close();
    });
    return false;
}

void QtShell::watch_page_leaving(FilteredPage* page, QObject* context, const std::string& label) {
    // Raised after the navigation step has returned, so no handler runs inside the engine's own call.
    auto left = [this, context, label] {
        QMetaObject::invokeMethod(
            context, [this, label] { raise_window_event(label, WindowEventKind::page_left); }, Qt::QueuedConnection);
    };
    page->set_on_navigate(left);
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, context, left);
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, context,
                     [this, page, label](QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
                         reload_after_renderer_died(label, page, status, exit_code);
                     });
    QObject::connect(page, &QWebEnginePage::urlChanged, context, [left](const QUrl& url) {
        if (url.toString() == QLatin1String("about:blank")) left();
    });
}

namespace {

std::string termination_text(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
    switch (status) {
        case QWebEnginePage::NormalTerminationStatus: return format("正常结束，代码 {}", exit_code);
        case QWebEnginePage::AbnormalTerminationStatus: return format("异常结束，代码 {}", exit_code);
        case QWebEnginePage::CrashedTerminationStatus: return format("崩溃，代码 {}", exit_code);
        case QWebEnginePage::KilledTerminationStatus: return format("被终止，代码 {}", exit_code);
    }
    return format("代码 {}", exit_code);
}

}  // namespace

void QtShell::reload_after_renderer_died(const std::string& label, FilteredPage* page,
                                         QWebEnginePage::RenderProcessTerminationStatus status, int exit_code) {
    if (m_exiting.load()) return;
    WindowRecord* record = find(label);
    if (!record || record->page != page) return;
    const std::string how = termination_text(status, exit_code);
    // The page's last address holds the route it showed; a page that died before it had one starts where the
    // window was asked to.
    QUrl url = page->url();
    if (url.isEmpty()) url = window_url(record->options);
    switch (record->crash_reloads.renderer_died(CrashReloads::Clock::now())) {
        case CrashReloads::Decision::leave: return;
        case CrashReloads::Decision::give_up:
            log_stderr(format("[窗口] {} 的页面进程{}；一分钟内已重新加载 {} 次，不再重新加载", label, how,
                              CrashReloads::max_reloads));
            QTimer::singleShot(0, record->view.data(), [this, label, page, url] { show_page_given_up(label, page, url); });
            return;
        case CrashReloads::Decision::reload: break;
    }
    log_stderr(format("[窗口] {} 的页面进程{}，重新加载页面", label, how));
    // After the engine has finished with the dead renderer, not inside its own call.
    QTimer::singleShot(0, record->view.data(), [this, label, page, url] { renew_page(label, page, url); });
}

// The engine starts the renderer that takes a dead one's place without the profile's scripts or the
// channel's transport, so the same page would load without its bridge: the window gets a new page, made
// as a new window's is, and the dead one goes.
void QtShell::renew_page(const std::string& label, FilteredPage* dead, const QUrl& url) {
    if (m_exiting.load() || !m_profile) return;
    WindowRecord* record = find(label);
    if (!record || record->page != dead) return;
    QWebEngineView* view = record->view;
    const WindowOptions& options = record->options;
    auto* page = new FilteredPage(m_profile, options.navigation_filter, page_chooser(label), view);
    if (options.transparent && view->testAttribute(Qt::WA_TranslucentBackground)) page->setBackgroundColor(Qt::transparent);
    else if (options.background) paint_background(view, page, *options.background);
    record->page = page;
    attach_page(page, view, label, options, record->application_page);
    dead->deleteLater();
    page->load(url);
}

void QtShell::show_page_given_up(const std::string& label, FilteredPage* dead, const QUrl& url) {
    if (m_exiting.load() || !m_profile) return;
    WindowRecord* record = find(label);
    if (!record || record->page != dead) return;
    // Every window shows the pages' one language: ask a window whose page still lives, else the language the
    // pages last showed, else the system's.
    std::string living;
    for (const auto& other : m_window_order) {
        WindowRecord* found = other == label ? nullptr : find(other);
        if (found && found->application_page && found->page && !found->given_up) {
            living = other;
            break;
        }
    }
    auto show = [this, label, dead, url](DialogLanguage language) {
        if (m_exiting.load() || !m_profile) return;
        WindowRecord* record = find(label);
        if (!record || record->page != dead) return;
        QWebEngineView* view = record->view;
        // No bridge and no application events: a page of the host's own, not of the application.
        auto* notice = new FilteredPage(m_profile, {}, {}, view);
        notice->setBackgroundColor(QColor(0x20, 0x21, 0x23));
        notice->set_on_notice_action([this, label, notice](const QString& action) {
            WindowRecord* record = find(label);
            if (!record || record->page != notice) return;
            if (action == QLatin1String(notice_close)) record->view->close();
            else revive_page(*record);
        });
        QObject::connect(notice, &QWebEnginePage::windowCloseRequested, view, [view] { view->close(); });
        record->page = notice;
        record->given_up = url;
        view->setPage(notice);
        dead->deleteLater();
        notice->setHtml(given_up_notice(language, CrashReloads::max_reloads),
                        QUrl(QStringLiteral("%1://localhost%2").arg(QString::fromLatin1(app_scheme),
                                                                    QString::fromLatin1(notice_path))));
        log_stdout(format("[窗口] {} 显示页面无法显示的提示", label));
    };
    if (living.empty()) {
        show(m_pages_language.value_or(os_locale_tag().starts_with("zh") ? DialogLanguage::chinese
                                                                          : DialogLanguage::english));
        return;
    }
    page_language(living, show);
}

void QtShell::revive_page(WindowRecord& record) {
    if (!record.given_up || m_exiting.load()) return;
    const QUrl url = *record.given_up;
    record.given_up.reset();
    record.crash_reloads.reloaded_on_request();
    log_stderr(format("[窗口] {} 重新加载页面（用户要求）", record.label));
    const std::string label = record.label;
    renew_page(label, record.page, url);
    WindowRecord* renewed = find(label);
    if (!renewed || !renewed->page) return;
    renewed->reviving = true;
    FilteredPage* page = renewed->page;
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [this, label, page](bool) {
        WindowRecord* record = find(label);
        if (!record || record->page != page || !record->reviving) return;
        record->reviving = false;
        for (const QString& script : std::exchange(record->scripts_after_load, {}))
            page->runJavaScript(script, QWebEngineScript::MainWorld);
    });
}

// What a window's page needs from the shell, for a new window and for a page made in place of a dead one
// alike: the bridge's channel (application pages only), the view, the navigation filter's "about:blank",
// the watch for the page leaving, and the page's own close request.
void QtShell::attach_page(FilteredPage* page, QWebEngineView* view, const std::string& label,
                          const WindowOptions& options, bool application_page) {
    if (application_page) {
        auto* channel = new QWebChannel(page);
        channel->registerObject(QStringLiteral("velko"), new BridgeHost(this, label, page));
        page->setWebChannel(channel, QWebEngineScript::MainWorld);
    }
    view->setPage(page);
    // The navigation filter never sees "about:blank"; the page's URL change does.
    if (options.navigation_filter) {
        auto filter = options.navigation_filter;
        QObject::connect(page, &QWebEnginePage::urlChanged, page, [filter](const QUrl& url) {
            if (url.toString() == QLatin1String("about:blank")) filter("about:blank");
        });
    }
    watch_page_leaving(page, view, label);
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, view, [view] { view->close(); });
    // Every loaded application page says its language: a window whose page is given up while no other page
    // lives still speaks it.
    if (application_page)
        QObject::connect(page, &QWebEnginePage::loadFinished, view, [this, label, page](bool loaded) {
            WindowRecord* record = find(label);
            if (loaded && record && record->page == page) page_language(label, [](DialogLanguage) {});
        });
}

void QtShell::raise_window_event(const std::string& label, WindowEventKind kind) {
    WindowRecord* record = find(label);
    if (!record) return;
    auto handlers = record->handlers;  // a handler may close windows or add handlers
    for (const auto& handler : handlers) handler(kind);
}

void QtShell::window_destroyed(const std::string& label) {
    if (m_exiting.load()) return;
    auto found = m_windows.find(label);
    if (found == m_windows.end()) return;
    auto handlers = std::move(found->second->handlers);
    m_windows.erase(found);
    m_window_order.erase(std::remove(m_window_order.begin(), m_window_order.end(), label), m_window_order.end());
    if (m_focused == label) m_focused.clear();
    for (const auto& handler : handlers) handler(WindowEventKind::destroyed);
}

void QtShell::focus_window_changed(QWindow* now_focused) {
    std::string focused;
    for (const auto& [label, record] : m_windows)
        if (record->view && record->view->windowHandle() == now_focused) focused = label;
    if (focused == m_focused) return;
    std::string previous = m_focused;
    m_focused = focused;
    if (!previous.empty()) raise_window_event(previous, WindowEventKind::unfocused);
    if (!focused.empty()) {
        raise_window_event(focused, WindowEventKind::focused);
        tell_page_focused(focused);
    }
}

// The engine keeps its page focused while another top-level window is active, so a page never sees the
// window's "focus" event when the user comes back to it; pages that refresh on return (a purchase paid on
// the phone meanwhile) listen for exactly that event, which the desktop's own web view raises.
void QtShell::tell_page_focused(const std::string& label) {
    WindowRecord* record = find(label);
    if (!record || !record->application_page || !record->page) return;
    record->page->runJavaScript(QStringLiteral("window.dispatchEvent(new FocusEvent('focus'))"), QWebEngineScript::MainWorld);
}

// ---- The spare view ----------------------------------------------------------------------------------
// A tool window used to cost a new web view, a renderer process, the page and its bundle on every
// request. One spare view keeps the first three ready: loaded, parked off-screen, with no label and
// outside the window list (no events, no commands: its bridge refuses calls). Its page waits for a window
// before it starts; the next hidden application window without an owner takes it, gets its label, title,
// size and route before the page starts, and another spare follows a little later.

namespace {

constexpr int spare_delay_ms = 2000;  // after the request or the window taken: never in their way
constexpr const char* spare_mark = "velko-spare";

QString take_window_script(const std::string& route) {
    // The route as a script string literal, every non-ASCII character escaped.
    const std::string literal = JsonValue(route).dump(-1, ' ', true, JsonValue::error_handler_t::replace);
    return QStringLiteral(
               "history.replaceState(null,'','#'+%1);window.__velko_spare=false;"
               "window.__velko_take_window&&window.__velko_take_window()")
        .arg(QString::fromStdString(literal));
}

}  // namespace

void QtShell::keep_spare_view() {
    run_on_ui([this] { schedule_spare(); }, false);
}

void QtShell::schedule_spare() {
    if (m_spare && !m_spare->view) drop_spare();  // closed from outside
    if (m_spare || m_spare_scheduled || m_exiting.load()) return;
    m_spare_scheduled = true;
    QTimer::singleShot(spare_delay_ms, qApp, [this] {
        m_spare_scheduled = false;
        make_spare();
    });
}

void QtShell::make_spare() {
    if (m_spare || m_exiting.load() || !m_profile) return;
    auto record = std::make_unique<WindowRecord>();
    record->placed = QRect(0, 0, 980, 650);
    auto* view = new QWebEngineView();
    record->view = view;
    view->setAttribute(Qt::WA_DeleteOnClose);
    auto* page = new FilteredPage(m_profile, {}, {}, view);
    record->page = page;
    auto* channel = new QWebChannel(page);
    m_spare_bridge = new BridgeHost(this, std::string(), page);
    channel->registerObject(QStringLiteral("velko"), m_spare_bridge);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);
    QWebEngineScript mark;
    mark.setName(QString::fromLatin1(spare_mark));
    mark.setSourceCode(QStringLiteral("window.__velko_spare=true"));
    mark.setInjectionPoint(QWebEngineScript::DocumentCreation);
    mark.setWorldId(QWebEngineScript::MainWorld);
    mark.setRunsOnSubFrames(false);
    page->scripts().insert(mark);
    view->setPage(page);
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, view, [view] { view->close(); });
    QObject::connect(page, &QWebEnginePage::loadFinished, view, [this, page](bool loaded) {
        if (!m_spare || m_spare->page != page || m_spare_loaded) return;
        if (!loaded) {
            log_stderr("[窗口] 备用视图加载失败");
            drop_spare();
            return;
        }
        m_spare_loaded = true;
        log_stdout("[窗口] 备用视图就绪");
    });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, view, [this, page] {
        if (m_spare && m_spare->page == page) drop_spare();
    });
    WindowRecord& parked = *record;
    m_spare = std::move(record);
    m_spare_loaded = false;
    park(parked);
    page->load(QUrl(QStringLiteral("%1://localhost/index.html").arg(QString::fromLatin1(app_scheme))));
}

void QtShell::drop_spare() {
    if (!m_spare) return;
    std::unique_ptr<WindowRecord> spare = std::move(m_spare);
    m_spare_loaded = false;
    m_spare_bridge = nullptr;
    if (spare->view) spare->view->deleteLater();
}

bool QtShell::adopt_spare(const WindowOptions& options) {
    if (!m_spare || !m_spare_loaded || !m_spare->view || options.external_url || options.visible ||
        options.transparent || options.owner_label)
        return false;
    std::unique_ptr<WindowRecord> record = std::move(m_spare);
    m_spare_loaded = false;
    BridgeHost* bridge = std::exchange(m_spare_bridge, nullptr);
    QWebEngineView* view = record->view;
    FilteredPage* page = record->page;
    const std::string label = options.label;

    record->label = label;
    record->options = options;
    record->on_top = options.always_on_top;
    record->fullscreen = options.fullscreen;
    bridge->set_label(label);
    for (const QWebEngineScript& mark : page->scripts().find(QString::fromLatin1(spare_mark)))
        page->scripts().remove(mark);
    view->setWindowTitle(QString::fromStdString(options.title));
    page->set_chooser(page_chooser(label));
    watch_page_leaving(page, view, label);
    if (options.background) paint_background(view, page, *options.background);
    QObject::connect(view, &QObject::destroyed, qApp, [this, label] { window_destroyed(label); });
    view->installEventFilter(new CloseGuardFilter(this, label, view));

    record->placed = size_and_place(view, options, QGuiApplication::primaryScreen());
    // Parked again with the window's own flags and size.
    view->setWindowFlags(flags_for(options, record->on_top, true));
    view->setGeometry(QRect(QPoint(parked_x, parked_y), record->placed.size()));
    view->show();

    WindowRecord& placed = *record;
    m_windows[label] = std::move(record);
    m_window_order.push_back(label);
    watch_resting(placed);
    update_resting(label);
    page->runJavaScript(take_window_script(options.route), QWebEngineScript::MainWorld);
    // The page asked for its window's state when it had none; now it has one.
    tell_window_state(label);
    log_stdout(format("[窗口] {} 使用备用视图", label));
    schedule_spare();
    return true;
}

}  // namespace velko::platform::qt
