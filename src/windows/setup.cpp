#include "windows/setup.h"

#include <memory>

#include "account/account_manager.h"
#include "commands/fonts_dir.h"
#include "config/build_config.h"
#include "lib/boot_coordinator.h"
#include "lib/log.h"
#include "remote_capture/capture_state.h"
#include "lib/text.h"
#include "material/material_store.h"
#include "windows/desktop_notifications.h"
#include "windows/ending_work.h"
#include "windows/plugin_windows.h"
#include "windows/window_service.h"
#include "updater/pending_update.h"
#include "ws_server/hub.h"

namespace velko {

namespace {

template <class T>
std::string debug_text(const Result<T>& result, const std::string& shown) {
    return result ? format("Ok({})", shown) : format("Err({})", result.error());
}

void allow_fonts_dir(const ShellHandle& shell) {
    auto folder = fonts_dir(shell);
    if (auto allowed = shell->allow_asset_dir(folder); allowed)
        log_stdout(format("[Font] asset 协议已放行字体目录: {}", folder.string()));
    else
        log_stderr(format("[Font] asset 协议放行字体目录失败 {}: {}", folder.string(), allowed.error()));
}

void register_update_state(const ShellHandle& shell) { shell->manage_state(std::make_shared<PendingUpdate>()); }

void register_account_state(const ShellHandle& shell) { shell->manage_state(load_account_store(shell)); }

void register_hub_state(const ShellHandle& shell) { shell->manage_state(std::make_shared<WsHub>(shell)); }

void register_capture_state(const ShellHandle& shell) { shell->manage_state(std::make_shared<CaptureState>()); }

void register_plugin_windows(const ShellHandle& shell) { shell->manage_state(std::make_shared<PluginWindows>()); }

// Listeners hold the shell weakly: the shell owns them, and a strong hold would keep it alive for ever.
Result<void> listen_with_shell(const ShellHandle& shell, const std::string& event,
                               void (*handler)(const ShellHandle&, const std::string&)) {
    std::weak_ptr<platform::Shell> weak = shell;
    auto listening = shell->listen(event, [weak, handler](const std::string& payload) {
        if (auto strong = weak.lock()) handler(strong, payload);
    });
    if (!listening) return listening.failure();
    return ok();
}

Result<void> listen_for_window_requests(const ShellHandle& shell) {
    return listen_with_shell(shell, "request-create-window", on_request_create_window);
}

Result<void> listen_for_desktop_notifications(const ShellHandle& shell) {
    return listen_with_shell(shell, desktop_notification_event, on_desktop_notification);
}

Result<void> listen_for_ending_work(const ShellHandle& shell) {
    shell->manage_state(std::make_shared<EndingWork>());
    std::weak_ptr<platform::Shell> weak = shell;
    auto listening = shell->listen_sourced(ending_work_event, [weak](const std::string& source, const std::string& payload) {
        if (auto strong = weak.lock()) on_ending_work(strong, source, payload);
    });
    if (!listening) return listening.failure();
    return ok();
}

Result<void> listen_for_window_ready(const ShellHandle& shell) {
    return listen_with_shell(shell, "window-ready", on_window_ready);
}

void start_hub(const ShellHandle& shell) {
    if (auto hub = shell->state<WsHub>()) start_ws_server(hub);
}

// The log texts of one start window's creation.
struct StartWindowTexts {
    const char* exists;
    const char* creating;
    const char* built;   // "{}" = label
    const char* failed;  // "{}" = the error's text
};

// True when the window was built now.
bool create_start_window(const ShellHandle& shell, const platform::WindowOptions& options,
                         const StartWindowTexts& texts) {
    if (shell->window_exists(options.label)) {
        log_stdout(texts.exists);
        return false;
    }
    log_stdout(texts.creating);
    if (auto built = shell->build_window(options); !built) {
        log_stderr(format(texts.failed, built.error()));
        return false;
    }
    log_stdout(format(texts.built, options.label));
    return true;
}

void create_main_window(const ShellHandle& shell) {
    auto options = main_window_options();
    if (!create_start_window(shell, options,
                             {"[窗口] main 窗口已存在，跳过创建", "[窗口] 程序化创建主窗口",
                              "[窗口] 主窗口创建成功, label={}", "[窗口] 创建主窗口失败: {}"}))
        return;
    auto size = shell->window_inner_size(options.label);
    auto visible = shell->window_is_visible(options.label);
    std::string size_text =
        size ? format("LogicalSize { width: {}, height: {} }", size->width, size->height) : std::string();
    log_stdout(format("[DEBUG] main inner_size={} visible={}", debug_text(size, size_text),
                      debug_text(visible, visible && *visible ? "true" : "false")));
}

void create_launch_window(const ShellHandle& shell) {
    (void)create_start_window(shell, launch_window_options(),
                              {"[窗口] launch 窗口已存在，跳过创建", "[窗口] 开始创建启动窗口",
                               "[窗口] 启动窗口创建成功, label={}", "[窗口] 创建启动窗口失败: {}"});
}

}  // namespace

void attach_main_window_handler(const ShellHandle& shell) {
    if (!shell->window_exists("main")) return;
    std::weak_ptr<platform::Shell> weak = shell;
    shell->on_window_event("main", [weak](platform::WindowEventKind kind) {
        if (auto strong = weak.lock()) on_main_window_event(strong, kind);
    });
    shell->guard_close("main", [weak] {
        auto strong = weak.lock();
        return !strong || on_main_window_close(strong);
    });
}

platform::WindowOptions main_window_options() {
    platform::WindowOptions options;
    options.label = "main";
    options.route = "/";
    options.title = std::string(config::product_name);
    options.width = 980;
    options.height = 650;
    options.visible = false;  // the launch page shows it
    options.decorations = false;
    options.centered = true;
    options.background = platform::Rgba{0x20, 0x21, 0x23, 255};
    return options;
}

platform::WindowOptions launch_window_options() {
    platform::WindowOptions options;
    options.label = "launch";
    options.route = "/launch";
    options.title = std::string(config::product_name);
    options.width = 800;
    options.height = 750;
    options.visible = true;
    options.decorations = false;
    options.centered = true;
    options.resizable = false;
    options.maximizable = false;
    options.minimizable = true;
    options.transparent = true;
    options.always_on_top = true;
    options.shadow = false;
    // Only where the desktop cannot show a transparent window: the splash then sits on the application's
    // own background rather than on black.
    options.background = platform::Rgba{0x20, 0x21, 0x23, 255};
    return options;
}

void on_main_window_event(const ShellHandle& shell, platform::WindowEventKind kind) {
    switch (kind) {
        case platform::WindowEventKind::focused: (void)shell->emit("main-window-focus", nullptr); break;
        case platform::WindowEventKind::destroyed: shell->exit_app(0); break;
        default: break;
    }
}

bool on_main_window_close(const ShellHandle& shell) {
    if (!shell->exit_held()) return true;
    // Closing the main window ends the application, and its page is the one ending a sign-out's work in the
    // cloud: while that runs, the window only hides, and the quit hides the rest and waits for the work.
    (void)shell->window_hide("main");
    shell->exit_app(0);
    return false;
}

Result<void> setup_app(const ShellHandle& shell) {
    allow_fonts_dir(shell);
    register_update_state(shell);
    register_account_state(shell);
    clear_material_leftovers(shell);
    register_hub_state(shell);
    register_capture_state(shell);
    register_plugin_windows(shell);

    log_stdout("[窗口] 事件监听器已注册 (app.listen('request-create-window'))");
    for (const auto& label : shell->list_windows()) log_stdout(format("[窗口] 现有窗口: {}", label));
    if (auto listening = listen_for_window_requests(shell); !listening) return listening;

    create_main_window(shell);
    create_launch_window(shell);
    attach_main_window_handler(shell);

    if (auto coordinator = start_boot_coordinator(shell); !coordinator) return coordinator.failure();
    if (auto listening = listen_for_window_ready(shell); !listening) return listening;
    if (auto listening = listen_for_desktop_notifications(shell); !listening) return listening;
    if (auto listening = listen_for_ending_work(shell); !listening) return listening;
    // Last, so that every listener of a hub event exists before the hub can raise one.
    start_hub(shell);
    return ok();
}

}  // namespace velko
