#include "ws_server/sibling_processes.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

#include "commands/fonts_dir.h"
#include "config/build_config.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/system.h"
#include "windows/plugin_windows.h"

namespace velko {

namespace fs = std::filesystem;

namespace {

constexpr const char* media_server_log_name = "VelkoServer";
constexpr const char* director_log_name = "VelkoDirector";

// Resolves against the current folder when the executable's folder is unknown.
fs::path resource_base(const HubHandle& hub) {
    auto dir = hub->shell->resource_dir();
    return dir ? *dir : fs::path();
}

fs::path sibling_file(const fs::path& folder, const std::string& stem) {
    return folder / (stem + platform::executable_suffix());
}

bool path_exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::string port_text(const WsHub& hub) { return std::to_string(hub.port().value_or(0)); }

bool still_running(TrackedChild& child) {
    std::lock_guard lock(child.mutex);
    auto status = child.process->try_wait();
    return status && !*status;
}

std::vector<std::shared_ptr<TrackedChild>> tracked_media_servers(WsHub& hub) {
    std::vector<std::shared_ptr<TrackedChild>> servers;
    std::lock_guard lock(hub.children_mutex);
    for (auto& child : hub.children)
        if (child->role == ChildRole::media_server) servers.push_back(child);
    return servers;
}

// The tracked media server whose end has not been seen yet, if its process still runs.
bool media_server_process_running(WsHub& hub) {
    auto servers = tracked_media_servers(hub);
    return std::any_of(servers.begin(), servers.end(), [](auto& child) { return still_running(*child); });
}

// Ends every tracked media-server process; their exit watchers take them off the list as they go.
void end_media_servers(WsHub& hub) {
    for (auto& child : tracked_media_servers(hub)) {
        std::lock_guard lock(child->mutex);
        (void)child->process->terminate();
    }
}

// Collects the end of a child nobody tracks, so that it leaves no zombie behind.
void reap_in_background(std::shared_ptr<platform::ChildProcess> process) {
    std::thread([process = std::move(process)] { (void)process->wait(); }).detach();
}

std::string outcome_text(const Result<platform::ExitStatus>& outcome) {
    if (!outcome || !outcome->code) return "None";
    return format("Some({})", *outcome->code);
}

void show_windows_after_director(const HubHandle& hub) {
    auto& shell = hub->shell;
    std::vector<std::string> plugin_labels;
    if (auto plugins = shell->state<PluginWindows>()) plugin_labels = plugins->snapshot();
    for (const auto& label : shell->list_windows()) {
        if (std::find(plugin_labels.begin(), plugin_labels.end(), label) != plugin_labels.end()) continue;
        log_stdout(format("[窗口] 显示窗口: {}", label));
        (void)shell->window_unminimize(label);
        (void)shell->window_show(label);
    }
    if (shell->window_exists("main")) {
        (void)shell->window_show("main");
        (void)shell->window_set_always_on_top("main", true);
        (void)shell->window_focus("main");
        // On top only long enough to come to the front over the console's windows.
        std::thread([shell] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            (void)shell->window_set_always_on_top("main", false);
        }).detach();
    }
    (void)shell->emit("director:exited", nullptr);
}

void watch_child_exit(HubHandle hub, std::shared_ptr<TrackedChild> child, std::string name) {
    std::shared_ptr<platform::ChildProcess> process;
    {
        std::lock_guard lock(child->mutex);
        process = child->process;
    }
    auto outcome = process->wait();
    {
        std::lock_guard lock(hub->children_mutex);
        std::erase(hub->children, child);
    }
    if (child->role == ChildRole::director) {
        std::lock_guard lock(hub->director_mutex);
        if (hub->director == child) hub->director.reset();
    }
    log_stdout(format("[WebSocket] {} 退出，代码: {}", name, outcome_text(outcome)));
    if (child->role == ChildRole::director) show_windows_after_director(hub);
}

}  // namespace

void forward_child_output(const std::string& name, platform::ChildPipe& pipe, OutputTarget target) {
    std::array<char, 8192> buffer;
    std::string pending;
    // A carriage return belongs to the line break only when a line feed follows it.
    auto emit_line = [&](std::string_view line, bool ended_by_newline) {
        if (ended_by_newline && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!is_valid_utf8(line) || trim_unicode_space(line).empty()) return;
        if (target == OutputTarget::standard_output)
            log_stdout(format("[{}] {}", name, line));
        else
            log_stderr(format("[{} ERR] {}", name, line));
    };
    for (;;) {
        auto count = pipe.read(buffer);
        if (!count || *count == 0) break;
        pending.append(buffer.data(), *count);
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            emit_line(std::string_view(pending).substr(start, end - start), true);
        pending.erase(0, start);
    }
    if (!pending.empty()) emit_line(pending, false);
}

void track_child(const HubHandle& hub, const std::string& name, std::shared_ptr<platform::ChildProcess> process,
                 ChildRole role) {
    auto child = std::make_shared<TrackedChild>();
    child->role = role;
    child->stdout_pipe = process->take_stdout();
    child->stderr_pipe = process->take_stderr();
    child->process = std::move(process);
    {
        // Checked under the lock the exit clean-up empties the list with: a child started by a restart
        // timer that fired just before the exit would otherwise be listed after it and never be ended.
        std::lock_guard lock(hub->children_mutex);
        if (hub->shutting_down.load()) {
            (void)child->process->terminate();
            log_stderr(format("[WebSocket] 程序正在退出，已结束刚启动的 {}", name));
            reap_in_background(std::move(child->process));
            return;
        }
        hub->children.push_back(child);
    }
    if (role == ChildRole::director) {
        std::lock_guard lock(hub->director_mutex);
        hub->director = child;
    }
    std::unique_ptr<platform::ChildPipe> out, err;
    {
        std::lock_guard lock(child->mutex);
        out = std::move(child->stdout_pipe);
        err = std::move(child->stderr_pipe);
    }
    if (out)
        std::thread([name, pipe = std::move(out)] { forward_child_output(name, *pipe, OutputTarget::standard_output); })
            .detach();
    if (err)
        std::thread([name, pipe = std::move(err)] { forward_child_output(name, *pipe, OutputTarget::standard_error); })
            .detach();
    std::thread(watch_child_exit, hub, std::move(child), name).detach();
}

void start_media_server(const HubHandle& hub) {
    if (hub->shutting_down.load()) return;
    if (is_client_connected(*hub, media_server_client)) return;
    if (media_server_process_running(*hub)) {
        // A second media server would fight the first for the desktop. One that has not connected yet is
        // still starting and is left to it; one that connected and lost its connection would never serve
        // again (its own end starts nothing), so it is ended and started afresh.
        if (!hub->media_server_seen.load()) {
            log_stderr("[WebSocket] velko-server 进程仍在运行，跳过重启");
            return;
        }
        log_stderr("[WebSocket] velko-server 连接已断开但进程仍在运行，结束旧进程后重启");
        end_media_servers(*hub);
    }
    auto base = resource_base(hub);
    auto server_path = sibling_file(base, "velko-server");
    auto tool_path = sibling_file(base, "elevate");
    if (!path_exists(server_path) || !path_exists(tool_path)) {
        log_stderr(format("[WebSocket] velko-server.exe 或 elevate.exe 不存在: {}（骨架阶段跳过，不影响 UI）",
                          server_path.string()));
        notify_system_ready(*hub);
        return;
    }
    log_stdout(format("[WebSocket] 启动 VelkoServer: {}", server_path.string()));
    hub->media_server_seen.store(false);
    auto child = platform::ChildProcess::spawn({tool_path, {server_path.string(), "--port", port_text(*hub)}, {}});
    if (!child) {
        log_stderr(format("[WebSocket] 启动 VelkoServer 失败: {}", child.error()));
        notify_system_ready(*hub);
        return;
    }
    track_child(hub, media_server_log_name, std::move(child).value(), ChildRole::media_server);
    system_ready_fallback(hub);
}

void director_start(const HubHandle& hub) {
    log_stdout("[Director] 渲染进程请求启动导播台...");
    if (is_client_connected(*hub, director_client)) {
        log_stdout("[Director] 导播台已连接，跳过重复启动");
        return;
    }
    auto base = resource_base(hub);
    auto console_path = sibling_file(base, "velko-studio");
    if (!path_exists(console_path)) console_path = sibling_file(fs::path(config::dev_console_dir), "velko-studio");
    if (!path_exists(console_path)) {
        log_stderr(format("[Director] velko-studio.exe 不存在（开发环境请先构建导播台）: {}", console_path.string()));
        return;
    }
    auto fonts = fonts_dir(hub->shell);
    auto models = base / "ppocr";
    if (!path_exists(models)) models = fs::path(config::dev_model_dir);
    log_stdout(format("[Director] 启动 VelkoDirector: {} (字体目录: {}, 模型目录: {})", console_path.string(),
                      fonts.string(), models.string()));
    platform::SpawnOptions options{
        console_path, {"--port", port_text(*hub), "--font-dir", fonts.string(), "--model-dir", models.string()}, {}};
    if (!platform::get_env_var("VELKO_VT_HW_DECODE")) {
        options.extra_env.emplace_back("VELKO_VT_HW_DECODE", "1");
        log_stdout("[Director] 已注入 VELKO_VT_HW_DECODE=1（VT 硬件解码）；终端显式设置可覆盖");
    }
    auto child = platform::ChildProcess::spawn(options);
    if (!child) {
        log_stderr(format("[Director] 启动 VelkoDirector 失败: {}", child.error()));
        return;
    }
    track_child(hub, director_log_name, std::move(child).value(), ChildRole::director);
}

void stop_director(const HubHandle& hub) {
    std::shared_ptr<TrackedChild> tracked;
    {
        std::lock_guard lock(hub->director_mutex);
        tracked = hub->director;
    }
    if (is_client_connected(*hub, director_client)) {
        send_director_command(*hub, JsonValue{{"cmd", "quit"}});
        log_stdout("[Director] 退出登录 → 已下发 Quit");
        if (!tracked) return;
    } else if (!tracked) {
        log_stdout("[Director] 退出登录 → 导播台未开启，忽略");
        return;
    }
    for (int check = 0; check < 30; ++check) {
        bool ended = false;
        {
            std::lock_guard lock(tracked->mutex);
            auto status = tracked->process->try_wait();
            ended = status && status->has_value();
        }
        if (ended) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    {
        std::lock_guard lock(tracked->mutex);
        (void)tracked->process->terminate();
    }
    log_stdout("[Director] 退出登录 → 优雅退出超时，已强制结束导播台");
}

void terminate_all_children(WsHub& hub) {
    hub.shutting_down.store(true);
    std::lock_guard lock(hub.children_mutex);
    for (auto& child : hub.children) {
        std::lock_guard child_lock(child->mutex);
        (void)child->process->terminate();
    }
    hub.children.clear();
}

}  // namespace velko
