// Hands URLs and folders to the desktop: the default handler of a URL and the file manager. Each call
// starts the platform's launcher with an argument vector (never through a shell), waits briefly for it and
// reports a missing launcher or one that ends with a failure.
#pragma once

#include <filesystem>
#include <string>

#include "lib/result.h"

namespace velko::platform {

// Opens a URL with the desktop's default handler for its scheme. The failure text is the launcher's.
Result<void> open_url(const std::string& url);
// Shows the folder's parent in the file manager with the folder selected.
Result<void> reveal_folder(const std::filesystem::path& folder);
// Opens the folder itself in the file manager.
Result<void> explore_folder(const std::filesystem::path& folder);

}  // namespace velko::platform
