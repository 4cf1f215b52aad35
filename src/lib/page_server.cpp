#include "lib/page_server.h"

#include <sodium.h>

#include <array>
#include <cctype>

#include "config/build_config.h"
#include "lib/asset_pack.h"
#include "lib/asset_table.h"
#include "lib/log.h"
#include "lib/text.h"

// The packed table, placed in the executable by the generated assembler file.
extern "C" const unsigned char velko_assets_blob[];
extern "C" const unsigned char velko_assets_blob_end[];

namespace velko {
namespace {

constexpr std::string_view index_key = "/index.html";

struct ContentType {
    std::string_view extension;
    std::string_view type;
};

constexpr std::array<ContentType, 19> content_types{{
    {".html", "text/html"},   {".js", "text/javascript"},    {".mjs", "text/javascript"},
    {".css", "text/css"},     {".json", "application/json"}, {".map", "application/json"},
    {".png", "image/png"},    {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},    {".webp", "image/webp"},       {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"}, {".woff2", "font/woff2"},      {".woff", "font/woff"},
    {".ttf", "font/ttf"},     {".otf", "font/otf"},          {".wasm", "application/wasm"},
    {".txt", "text/plain"},
}};

std::string_view content_type_of(std::string_view key) {
    for (const ContentType& entry : content_types) {
        if (key.size() >= entry.extension.size()) {
            const std::string_view tail = key.substr(key.size() - entry.extension.size());
            bool same = true;
            for (std::size_t i = 0; i < tail.size(); ++i) {
                same = same && std::tolower(static_cast<unsigned char>(tail[i])) == entry.extension[i];
            }
            if (same) return entry.type;
        }
    }
    return "application/octet-stream";
}

// "" and "/" mean the page document; every other path is looked up with exactly one leading slash.
std::string key_for(std::string_view path) {
    if (path.empty() || path == "/") return std::string(index_key);
    if (path.front() == '/') return std::string(path);
    return "/" + std::string(path);
}

// The path itself, then path + ".html", path + "/index.html", then the page document.
std::optional<std::size_t> resolve(const AssetTable& table, std::string_view path) {
    const std::string key = key_for(path);
    if (auto slot = find_asset_slot(table, key)) return slot;
    if (auto slot = find_asset_slot(table, key + ".html")) return slot;
    const std::string_view folder =
        std::string_view(key).ends_with('/') ? std::string_view(key).substr(0, key.size() - 1) : std::string_view(key);
    if (auto slot = find_asset_slot(table, std::string(folder) + "/index.html")) return slot;
    return find_asset_slot(table, index_key);
}

std::string fresh_nonce() {
    std::array<unsigned char, 16> random{};
    randombytes_buf(random.data(), random.size());
    char text[sodium_base64_ENCODED_LEN(16, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, random.data(), random.size(), sodium_base64_VARIANT_ORIGINAL);
    return text;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The web view cannot take response headers from our scheme, so the document's own policy meta tag carries
// the full policy; without such a tag one is put first in the head, so the policy always applies.
void write_policy_meta(std::string& document, std::string_view policy) {
    std::size_t at = 0;
    while ((at = document.find("<meta", at)) != std::string::npos) {
        const std::size_t end = document.find('>', at);
        if (end == std::string::npos) break;
        const std::string_view tag(document.data() + at, end - at);
        const std::size_t equiv = tag.find("http-equiv=\"");
        if (equiv != std::string_view::npos) {
            const std::size_t value_start = equiv + 12;
            const std::size_t value_end = tag.find('"', value_start);
            if (value_end != std::string_view::npos &&
                equals_ignoring_case(tag.substr(value_start, value_end - value_start), "Content-Security-Policy")) {
                const std::size_t content = tag.find("content=\"");
                if (content != std::string_view::npos) {
                    const std::size_t content_start = content + 9;
                    const std::size_t content_end = tag.find('"', content_start);
                    if (content_end != std::string_view::npos) {
                        document.replace(at + content_start, content_end - content_start, policy);
                        return;
                    }
                }
            }
        }
        at = end;
    }
    const std::string meta = format("<meta http-equiv=\"Content-Security-Policy\" content=\"{}\">", policy);
    const std::size_t head = document.find("<head>");
    document.insert(head == std::string::npos ? 0 : head + 6, meta);
}

PageResponse failure_response(int status, std::string text) {
    PageResponse response;
    response.status = status;
    response.content_type = "text/plain";
    response.body = std::move(text);
    return response;
}

}  // namespace

const AssetTable& embedded_asset_table() {
    static const AssetTable table = [] {
        const std::span<const std::uint8_t> blob(velko_assets_blob,
                                                 static_cast<std::size_t>(velko_assets_blob_end - velko_assets_blob));
        auto opened = open_asset_table(blob);
        if (!opened) {
            log_stderr(format("embedded pages unusable: {}", opened.error()));
            return AssetTable{};
        }
        return *opened;
    }();
    return table;
}

std::optional<std::span<const std::uint8_t>> lookup_asset(std::string_view key) {
    const AssetTable& table = embedded_asset_table();
    const auto slot = find_asset_slot(table, key);
    if (!slot) return std::nullopt;
    return asset_at(table, *slot).brotli;
}

PageResponse serve_page(std::string_view path) { return serve_page_from(embedded_asset_table(), path); }

std::string page_policy(std::span<const std::string_view> script_sources, std::string_view nonce) {
    std::string policy;
    for (const config::PolicyDirective& directive : config::content_security_policy) {
        if (!policy.empty()) policy += "; ";
        policy += directive.name;
        for (std::string_view source : directive.sources) {
            policy += ' ';
            policy += source;
        }
        const bool script = directive.name == "script-src";
        if (script) {
            for (std::string_view source : script_sources) {
                policy += ' ';
                policy += source;
            }
        }
        // Only script-src takes the nonce: a nonce in style-src would switch off its 'unsafe-inline', which
        // the component kit's run-time styles need.
        if (!nonce.empty() && script) policy += format(" 'nonce-{}'", nonce);
    }
    return policy;
}

PageResponse serve_page_from(const AssetTable& table, std::string_view path) {
    const auto slot = resolve(table, path);
    if (!slot) return failure_response(404, "not found");
    const AssetEntry entry = asset_at(table, *slot);
    auto body = brotli_decompress(entry.brotli, entry.decoded_size);
    if (!body) return failure_response(500, body.error());

    PageResponse response;
    response.content_type = std::string(content_type_of(entry.key));
    response.body = std::move(*body);
    if (entry.key != index_key) return response;

    if (sodium_init() < 0) return failure_response(500, "libsodium cannot start");
    const std::string nonce = fresh_nonce();
    std::vector<std::string_view> sources;
    for (std::size_t i = 0; i < table.script_hash_count; ++i) sources.push_back(script_hash_source(table, i));
    if (auto inline_sources = html_hash_sources(table, entry.key)) {
        sources.insert(sources.end(), inline_sources->begin(), inline_sources->end());
    }
    const std::string policy = page_policy(sources, nonce);
    replace_all(response.body, style_nonce_placeholder, nonce);
    replace_all(response.body, script_nonce_placeholder, nonce);
    write_policy_meta(response.body, policy);
    response.headers.emplace_back("Content-Security-Policy", policy);
    return response;
}

}  // namespace velko
