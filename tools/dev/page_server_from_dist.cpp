// Development stand-in for the page server while the embedded asset table is not on this branch: answers
// the application's origin from the pages' build folder. Linked only when src/ has no page server.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/page_server.h"

#ifndef VELKO_DEV_DIST_DIR
#error "VELKO_DEV_DIST_DIR must name the pages' build folder"
#endif

namespace velko {

namespace {
std::string type_of(const std::filesystem::path& path) {
    auto ext = path.extension().string();
    if (ext == ".html") return "text/html";
    if (ext == ".js") return "text/javascript";
    if (ext == ".css") return "text/css";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".png") return "image/png";
    if (ext == ".woff2") return "font/woff2";
    if (ext == ".ttf") return "font/ttf";
    return "application/octet-stream";
}
}  // namespace

std::optional<std::span<const std::uint8_t>> lookup_asset(std::string_view) { return std::nullopt; }

PageResponse serve_page(std::string_view path) {
    std::filesystem::path root = VELKO_DEV_DIST_DIR;
    std::string relative(path);
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    if (relative.empty()) relative = "index.html";
    auto file = (root / relative).lexically_normal();
    if (file.string().rfind(root.lexically_normal().string(), 0) != 0 || !std::filesystem::is_regular_file(file))
        return PageResponse{404, "text/plain", {}, "not found"};
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return PageResponse{200, type_of(file), {}, bytes.str()};
}

}  // namespace velko
