// The update check and the package download, each run off the UI thread and reporting through application
// events.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "lib/json.h"
#include "platform/shell.h"
#include "platform/updater.h"

namespace velko {

// The update window, as the check asks the window service for it.
JsonValue update_window_request();

// The settings the updater is built from: the configured endpoint and key, the running version.
platform::UpdaterSettings updater_settings();

// The shell's updater service, or the real one when none was registered.
platform::UpdaterService updater_service(const ShellHandle& shell);

// The whole percentage of a download: 0 without a known, non-zero total; never above 100.
int download_percent(std::uint64_t downloaded, std::optional<std::uint64_t> total);

// Counts the received bytes and tells whether the percentage moved: the first chunk always reports.
class DownloadProgress {
public:
    // The percentage to raise now, or none when it is the one raised last.
    std::optional<int> add(std::size_t chunk_bytes, std::optional<std::uint64_t> total);

private:
    std::atomic<std::uint64_t> m_downloaded{0};
    std::atomic<int> m_last{-1};
};

// Both start on the blocking pool and return at once.
void start_check_update_task(const ShellHandle& shell);
void start_download_update_task(const ShellHandle& shell, platform::FoundUpdate update);

// The task bodies, run on the calling thread.
void check_update_task(const ShellHandle& shell);
void download_update_task(const ShellHandle& shell, const platform::FoundUpdate& update);

}  // namespace velko
