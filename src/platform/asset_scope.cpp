#include "platform/asset_scope.h"

#include <system_error>

#include "lib/text.h"

namespace velko::platform {

Result<void> AssetScope::allow(const std::filesystem::path& dir) {
    if (!dir.is_absolute()) return fail(format("not an absolute path: {}", dir.string()));
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(dir, error);
    if (error) return fail(format("{}: {}", dir.string(), error.message()));
    std::lock_guard lock(m_mutex);
    m_folders.push_back(resolved.lexically_normal());
    return ok();
}

bool AssetScope::contains(const std::filesystem::path& canonical) const {
    std::lock_guard lock(m_mutex);
    for (const auto& folder : m_folders) {
        auto relative = canonical.lexically_relative(folder);
        if (relative.empty() || relative == "." || *relative.begin() == "..") continue;
        return true;
    }
    return false;
}

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hex_value(text[i + 1]);
            int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

Result<std::filesystem::path> resolve_asset_request(std::string_view encoded_url_path, const AssetScope& scope) {
    if (!encoded_url_path.empty() && encoded_url_path.front() == '/') encoded_url_path.remove_prefix(1);
    std::string decoded = percent_decode(encoded_url_path);
    if (decoded.find('\0') != std::string::npos) return fail("invalid path");
    std::filesystem::path requested(decoded);
    if (!requested.is_absolute()) return fail(format("not an absolute path: {}", decoded));
    std::error_code error;
    auto canonical = std::filesystem::canonical(requested, error);
    if (error) return fail(format("{}: {}", decoded, error.message()));
    if (!scope.contains(canonical)) return fail(format("path not allowed on the configured scope: {}", decoded));
    if (!std::filesystem::is_regular_file(canonical, error)) return fail(format("not a file: {}", decoded));
    return canonical;
}

}  // namespace velko::platform
