#include "updater/update_tasks.h"

#include "config/build_config.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/runtime.h"
#include "updater/pending_update.h"

namespace velko {

namespace {

// Ends the one-download-at-a-time mark however the download ends.
struct DownloadingMark {
    std::shared_ptr<PendingUpdate> pending;
    ~DownloadingMark() {
        if (pending) pending->downloading.store(false);
    }
};

void report_download_failure(const ShellHandle& shell, const std::string& text) {
    log_stderr(format("[更新] 下载失败: {}", text));
    (void)shell->emit("update-download-error", text);
}

}  // namespace

JsonValue update_window_request() {
    JsonValue request = JsonValue::object();
    request["height"] = 500.0;
    // The release notes scroll; below this the version line and the buttons no longer fit side by side.
    request["minHeight"] = 440.0;
    request["minWidth"] = 400.0;
    request["name"] = "updater";
    request["resizable"] = true;
    request["route"] = "/updater";
    request["title"] = "发现新版本";
    request["width"] = 440.0;
    return request;
}

platform::UpdaterSettings updater_settings() {
    platform::UpdaterSettings settings;
    settings.endpoint = std::string(config::update_endpoint);
    settings.public_key = std::string(config::updater_public_key);
    settings.current_version = std::string(config::version);
    settings.target = platform::updater_target();
    return settings;
}

platform::UpdaterService updater_service(const ShellHandle& shell) {
    if (auto registered = shell->state<platform::UpdaterService>(); registered && registered->build) return *registered;
    return platform::default_updater_service();
}

int download_percent(std::uint64_t downloaded, std::optional<std::uint64_t> total) {
    if (!total || *total == 0) return 0;
    double percent = static_cast<double>(downloaded) * 100.0 / static_cast<double>(*total);
    // A Content-Length smaller than the body would push it past 100.
    if (!(percent > 0)) return 0;
    if (percent >= 100) return 100;
    return static_cast<int>(percent);
}

std::optional<int> DownloadProgress::add(std::size_t chunk_bytes, std::optional<std::uint64_t> total) {
    auto downloaded = m_downloaded.fetch_add(chunk_bytes) + chunk_bytes;
    int percent = download_percent(downloaded, total);
    // Every raised event runs a script in every window: raise only when the whole percentage moves.
    if (m_last.exchange(percent) == percent) return std::nullopt;
    return percent;
}

void start_check_update_task(const ShellHandle& shell) {
    platform::Runtime::instance().spawn_blocking([shell] { check_update_task(shell); });
}

void start_download_update_task(const ShellHandle& shell, platform::FoundUpdate update) {
    platform::Runtime::instance().spawn_blocking(
        [shell, update = std::move(update)] { download_update_task(shell, update); });
}

void check_update_task(const ShellHandle& shell) {
    auto updater = updater_service(shell).build(updater_settings());
    if (!updater) {
        log_stderr(format("[更新] 构建 updater 失败: {}", updater.error()));
        (void)shell->emit("update-check-complete", "error");
        return;
    }
    auto found = (*updater)->check();
    if (!found) {
        log_stderr(format("[更新] 检查更新失败: {}", found.error()));
        (void)shell->emit("update-check-complete", "error");
        return;
    }
    if (!*found) {
        log_stdout("[更新] 当前已是最新版本");
        (void)shell->emit("update-check-complete", "update-not-available");
        return;
    }
    log_stdout(format("[更新] 发现新版本: {}", (*found)->version));
    if (auto pending = shell->state<PendingUpdate>()) {
        std::lock_guard lock(pending->update_mutex);
        pending->update = **found;
    }
    (void)shell->emit("update-check-complete", "update-available");
    // The window service builds windows on the UI thread; raising the request there keeps it in order
    // behind the event above.
    shell->run_on_ui([shell] { (void)shell->emit("request-create-window", update_window_request()); }, true);
}

void download_update_task(const ShellHandle& shell, const platform::FoundUpdate& update) {
    auto pending = shell->state<PendingUpdate>();
    DownloadingMark mark{pending};
    auto updater = updater_service(shell).build(updater_settings());
    if (!updater) return report_download_failure(shell, updater.error());

    DownloadProgress progress;
    auto bytes = (*updater)->download(update, [&](std::size_t chunk, std::optional<std::uint64_t> total) {
        if (auto percent = progress.add(chunk, total)) (void)shell->emit("update-download-progress", *percent);
    });
    if (!bytes) return report_download_failure(shell, bytes.error());

    log_stdout(format("[更新] 安装包下载完成，{} 字节", bytes->size()));
    if (pending) {
        std::lock_guard lock(pending->package_mutex);
        pending->package = StoredPackage{update.version, std::move(bytes).value()};
    }
    (void)shell->emit("update-downloaded", nullptr);
}

}  // namespace velko
