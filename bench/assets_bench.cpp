// Serves every embedded asset many times: lookups per second, and decompressed megabytes per second of
// whole requests (lookup, Brotli decoding and, for the page document, the policy and nonce).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/asset_table.h"
#include "lib/page_server.h"

using namespace velko;
using Clock = std::chrono::steady_clock;

int main() {
    const AssetTable& table = embedded_asset_table();
    std::vector<std::string> keys;
    std::uint64_t total_decoded = 0;
    for (std::size_t slot = 0; slot < table.entry_count; ++slot) {
        const AssetEntry entry = asset_at(table, slot);
        keys.emplace_back(entry.key);
        total_decoded += entry.decoded_size;
    }
    if (keys.empty()) {
        std::printf("no embedded assets\n");
        return 1;
    }

    constexpr int lookup_rounds = 20000;
    std::size_t found = 0;
    auto start = Clock::now();
    for (int round = 0; round < lookup_rounds; ++round) {
        for (const auto& key : keys) found += lookup_asset(key) ? 1 : 0;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double lookups = static_cast<double>(lookup_rounds) * static_cast<double>(keys.size());
    std::printf("lookup_asset: %zu keys, %.0f lookups in %.3f s = %.1f million lookups/s (%zu found)\n", keys.size(),
                lookups, seconds, lookups / seconds / 1e6, found);

    std::vector<std::string> absent;
    for (const auto& key : keys) absent.push_back(key + "x");
    std::size_t misses = 0;
    start = Clock::now();
    for (int round = 0; round < lookup_rounds; ++round) {
        for (const auto& key : absent) misses += lookup_asset(key) ? 0 : 1;
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("lookup_asset (absent keys): %.1f million lookups/s (%zu misses)\n", lookups / seconds / 1e6, misses);

    // Enough rounds to decode at least about 200 MB.
    const int serve_rounds =
        static_cast<int>(std::max<std::uint64_t>(3, 200'000'000 / std::max<std::uint64_t>(total_decoded, 1)));
    std::uint64_t bytes = 0;
    start = Clock::now();
    for (int round = 0; round < serve_rounds; ++round) {
        for (const auto& key : keys) bytes += serve_page(key).body.size();
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double requests = static_cast<double>(serve_rounds) * static_cast<double>(keys.size());
    std::printf("serve_page: %.0f requests, %.1f MB decompressed in %.3f s = %.1f MB/s, %.0f requests/s\n", requests,
                static_cast<double>(bytes) / 1e6, seconds, static_cast<double>(bytes) / 1e6 / seconds,
                requests / seconds);

    constexpr int document_rounds = 20000;
    start = Clock::now();
    for (int round = 0; round < document_rounds; ++round) bytes += serve_page("/").body.size();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("serve_page(\"/\") with policy and nonce: %.1f microseconds per request\n",
                seconds / document_rounds * 1e6);
    return 0;
}
