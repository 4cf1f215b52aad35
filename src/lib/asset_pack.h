// Build-time half of the asset table: reads the page build output, compresses every file with Brotli, derives
// the script hash sources and lays the table out for embedding. The packer tool and the tests use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace velko {

struct PackedAsset {
    std::string key;     // "/index.html", "/assets/<name>"
    std::string brotli;  // the file's bytes as one Brotli stream
    std::uint64_t decoded_size = 0;
    std::string hash_source;  // "'sha256-<base64>'" for scripts, empty otherwise
    std::string cache_name;   // the file name of its compressed copy in the cache, when there is a cache
};

struct AssetPackOptions {
    // Compressed values are kept here by content hash so that an unchanged file is not compressed again;
    // empty means no cache.
    std::filesystem::path cache_dir;
    unsigned threads = 4;
};

// Writes the whole file under a temporary name and renames it over `path`, so a killed build never leaves
// half a file behind.
Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes);

// "'sha256-" + base64(SHA-256(bytes)) + "'".
std::string script_hash_source_of(std::string_view bytes);

Result<std::string> brotli_compress(std::string_view bytes, int quality, int window_bits);
Result<std::string> brotli_decompress(std::span<const std::uint8_t> brotli, std::uint64_t decoded_size);

// Every regular file under `folder`, keyed by "/" + its path relative to the folder, in key order.
Result<std::vector<PackedAsset>> pack_asset_folder(const std::filesystem::path& folder,
                                                   const AssetPackOptions& options);

// The table blob (layout in asset_table.h); the html map holds "/index.html" when present, with no inline
// script hashes.
Result<std::string> build_asset_blob(std::span<const PackedAsset> assets, std::uint64_t seed = 0);

}  // namespace velko
