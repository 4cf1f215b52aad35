// The folders whose files the pages may load through the asset scheme, and the check every request passes.
#pragma once

#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace velko::platform {

class AssetScope {
public:
    // Adds an absolute folder with everything below it. A folder that does not exist yet is kept as written,
    // so files that appear in it later are served.
    Result<void> allow(const std::filesystem::path& dir);
    // Whether a canonical path (links and ".." resolved) lies strictly inside a granted folder.
    bool contains(const std::filesystem::path& canonical) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_folders;
};

// Resolves the percent-encoded path of "asset://localhost/<url-encoded absolute path>" to a regular file
// inside the scope, after every link and ".." has been resolved; the failure says why it is refused.
Result<std::filesystem::path> resolve_asset_request(std::string_view encoded_url_path, const AssetScope& scope);

// "%2F" and friends decoded; a malformed escape stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace velko::platform
