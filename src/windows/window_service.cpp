#include "windows/window_service.h"

#include <memory>

#include "account/account_manager.h"
#include "config/build_config.h"
#include "lib/json.h"
#include "lib/log.h"
#include "lib/text.h"
#include "windows/color.h"
#include "windows/external_url.h"
#include "windows/plugin_windows.h"
#include "windows/window_args.h"

namespace velko {

namespace {

constexpr platform::Rgba application_background{0x20, 0x21, 0x23, 255};

bool is_plugin_route(const std::optional<std::string>& route) {
    return route && route->starts_with("/plugin/");
}

void register_plugin_window(const ShellHandle& shell, const WindowArgs& args) {
    if (!is_plugin_route(args.route)) return;
    auto plugins = shell->state<PluginWindows>();
    if (plugins && plugins->add(args.name))
        log_stdout(format("[窗口] 登记插件窗口: {} → {}", args.name, *args.route));
}

void answer_success(const ShellHandle& shell, const std::string& label) {
    (void)shell->emit("create-window-result", JsonValue{{"name", label}, {"ok", true}});
}

void answer_failure(const ShellHandle& shell, const std::string& label, const std::string& error) {
    log_stderr(format("[窗口] 创建失败: {}", error));
    (void)shell->emit("create-window-result", JsonValue{{"error", error}, {"name", label}, {"ok", false}});
}

void reshow_existing(const ShellHandle& shell, const WindowArgs& args) {
    log_stdout(format("[窗口] {} 已存在，显示并聚焦", args.name));
    if (auto minimized = shell->window_is_minimized(args.name); minimized && *minimized)
        (void)shell->window_unminimize(args.name);
    (void)shell->window_show(args.name);
    (void)shell->window_focus(args.name);
    if (!args.url && args.route) (void)shell->window_run_script(args.name, hash_script(*args.route));
}

// Listeners and filters stored inside the shell hold it weakly, so a window never keeps its shell alive.
std::function<bool(const std::string&)> navigation_rule(const ShellHandle& shell, const std::string& label) {
    std::weak_ptr<platform::Shell> weak = shell;
    return [weak, label](const std::string& url) {
        if (url != "about:blank") return true;
        log_stdout(format("[窗口] {} 外部页面调用 window.close(), 关闭窗口", label));
        if (auto shell = weak.lock(); shell && shell->window_exists(label)) (void)shell->window_close(label);
        return false;
    };
}

void attach_login_rule(const ShellHandle& shell, const std::string& label) {
    std::weak_ptr<platform::Shell> weak = shell;
    shell->on_window_event(label, [weak](platform::WindowEventKind kind) {
        if (kind != platform::WindowEventKind::destroyed) return;
        auto shell = weak.lock();
        if (!shell) return;
        auto account = shell->state<AccountManager>();
        if (!account || is_logged_in(*account)) return;
        log_stdout("[窗口] 未登录时关闭登录窗口，退出应用");
        shell->exit_app(0);
    });
}

platform::WindowOptions window_options(const ShellHandle& shell, const WindowArgs& args) {
    platform::WindowOptions options;
    options.label = args.name;
    options.route = args.route.value_or("/");
    options.external_url = args.url;
    options.title = args.title.value_or(std::string(config::product_name));
    options.width = args.width.value_or(980);
    options.height = args.height.value_or(650);
    options.min_width = args.min_width.value_or(0);
    options.min_height = args.min_height.value_or(0);
    options.resizable = args.resizable.value_or(true);
    options.maximizable = args.maximizable.value_or(true);
    options.minimizable = args.minimizable.value_or(true);
    options.always_on_top = args.always_on_top.value_or(false);
    options.fullscreen = args.fullscreen.value_or(false);
    options.transparent = args.transparent.value_or(false);
    options.decorations = false;
    options.centered = true;
    // An application page stays hidden until it raises "window-ready"; an external page has no bridge.
    options.visible = args.url.has_value();
    if (!args.url) options.background = application_background;
    if (args.background_color)
        if (auto colour = parse_color(*args.background_color)) options.background = colour;
    if (args.parent_window_name && shell->window_exists(*args.parent_window_name))
        options.owner_label = args.parent_window_name;
    if (args.url) options.navigation_filter = navigation_rule(shell, args.name);
    return options;
}

// Builds a new window; the failure text is the request's answer.
Result<void> build_new(const ShellHandle& shell, const WindowArgs& args) {
    if (args.url)
        if (auto checked = check_external_url(*args.url); !checked)
            return fail(format("非法外部 URL {}: {}", *args.url, checked.error()));

    platform::WindowOptions options = window_options(shell, args);
    log_stdout(format("[窗口] 开始 build: {}", args.name));
    if (auto built = shell->build_window(options); !built) {
        // The owner is attached while the window is built; an owner that closed in the meantime is the
        // attachment failing rather than the build.
        if (options.owner_label && !shell->window_exists(*options.owner_label))
            return fail(format("设置父窗口 {} 失败: {}", *options.owner_label, built.error()));
        return fail(format("创建窗口 {} 失败: {}", args.name, built.error()));
    }
    log_stdout(format("[窗口] build 完成: {}", args.name));

    if (args.name == "login") attach_login_rule(shell, args.name);
    log_stdout(format("[窗口] 已创建: {}", args.name));
    if (args.maximized.value_or(false)) (void)shell->window_maximize(args.name);
    return ok();
}

}  // namespace

std::string script_string_literal(const std::string& route) {
    // A JSON string with every non-ASCII character escaped is a script string literal; "<", ">" and "&"
    // are escaped too so the text stays inert wherever the script ends up embedded.
    std::string literal = JsonValue(route).dump(-1, ' ', true, JsonValue::error_handler_t::replace);
    std::string escaped;
    escaped.reserve(literal.size());
    for (char c : literal) {
        switch (c) {
            case '<': escaped += "\\u003c"; break;
            case '>': escaped += "\\u003e"; break;
            case '&': escaped += "\\u0026"; break;
            default: escaped.push_back(c);
        }
    }
    return escaped;
}

std::string hash_script(const std::string& route) {
    // Setting the hash a page already shows changes nothing and raises no event, so a second request
    // for the same route (the same material asked for again) would never reach the page: it is told
    // with "velko:route-repeated" instead.
    return "(function (route) { var before = window.location.hash; window.location.hash = route; "
           "if (window.location.hash === before) window.dispatchEvent(new CustomEvent(\"velko:route-repeated\", "
           "{ detail: route })); })(" +
           script_string_literal(route) + ")";
}

void on_request_create_window(const ShellHandle& shell, const std::string& payload_text) {
    log_stdout(format("[窗口] 收到 request-create-window 事件, payload: {}", payload_text));
    auto read = read_window_args(payload_text);
    if (!read) {
        log_stderr(format("[窗口] 无法解析 create-window 事件: {}", read.error()));
        return;
    }
    const WindowArgs& args = *read;

    register_plugin_window(shell, args);

    if (shell->window_exists(args.name)) {
        reshow_existing(shell, args);
        answer_success(shell, args.name);
        return;
    }
    if (auto built = build_new(shell, args); !built) {
        answer_failure(shell, args.name, built.error());
        return;
    }
    answer_success(shell, args.name);
    // The next application window opens from a view already loaded.
    if (!args.url) shell->keep_spare_view();
}

void on_window_ready(const ShellHandle& shell, const std::string& payload_text) {
    auto payload = parse_json(payload_text);
    if (!payload) {
        log_stderr(format("[窗口] window-ready 解析失败: {}", payload.error()));
        return;
    }
    if (!payload->is_object()) return;
    auto name = payload->find("name");
    if (name == payload->end() || !name->is_string() || name->get_ref<const std::string&>().empty()) return;
    std::string label = name->get<std::string>();
    if (!shell->window_exists(label)) return;

    auto visible = shell->window_is_visible(label);
    if (!visible || *visible) return;
    log_stdout(format("[窗口] window-ready: 显示 {}", label));
    (void)shell->window_show(label);
    (void)shell->window_focus(label);
}

}  // namespace velko
