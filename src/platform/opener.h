// Hands URLs and folders to the desktop: the default handler of a URL and the file manager. Each call
// starts the platform's launcher with an argument vector (never through a shell), waits for it to end and
// reports a missing launcher or one that ends with a failure. A launcher may run the handler itself in the
// foreground (xdg-open without a desktop environment runs the browser it found until it closes): one still
// running at the end of the wait has found its handler, counts as opened, and a failure it ends with later
// is logged.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "lib/result.h"

namespace velko::platform {

// Long enough for xdg-open to try every way it knows on a busy machine before it gives up (exit 3 or 4);
// the callers wait on the blocking pool, never on the UI thread.
inline constexpr std::chrono::milliseconds launcher_wait{15000};

// Opens a URL with the desktop's default handler for its scheme. The failure text is the launcher's.
Result<void> open_url(const std::string& url, std::chrono::milliseconds wait = launcher_wait);
// Shows the folder's parent in the file manager with the folder selected.
Result<void> reveal_folder(const std::filesystem::path& folder, std::chrono::milliseconds wait = launcher_wait);
// Opens the folder itself in the file manager.
Result<void> explore_folder(const std::filesystem::path& folder, std::chrono::milliseconds wait = launcher_wait);

}  // namespace velko::platform
