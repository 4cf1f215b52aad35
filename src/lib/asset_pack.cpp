#include "lib/asset_pack.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>

#include "lib/asset_table.h"
#include "lib/perfect_hash.h"
#include "lib/text.h"

namespace velko {
namespace fs = std::filesystem;
namespace {

// Small files get the densest setting; files over 2 MiB (the display fonts) take several times longer at
// quality 11 for little gain, so they get quality 9 with a larger window.
constexpr std::uintmax_t dense_limit = 2u << 20;

struct BrotliSetting {
    int quality;
    int window_bits;
};

BrotliSetting setting_for(std::size_t size) {
    return size <= dense_limit ? BrotliSetting{11, 22} : BrotliSetting{9, 24};
}

bool is_script(std::string_view key) { return key.ends_with(".js") || key.ends_with(".mjs"); }

Result<std::string> read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(format("cannot read {}", path.string()));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(format("cannot read {}", path.string()));
    return bytes;
}

std::string hex(std::span<const unsigned char> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

Result<PackedAsset> pack_file(const fs::path& path, std::string key, const AssetPackOptions& options) {
    auto bytes = read_whole(path);
    if (!bytes) return bytes.failure();
    PackedAsset asset;
    asset.key = std::move(key);
    asset.decoded_size = bytes->size();
    if (is_script(asset.key)) asset.hash_source = script_hash_source_of(*bytes);

    const BrotliSetting setting = setting_for(bytes->size());
    fs::path cached;
    if (!options.cache_dir.empty()) {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size());
        asset.cache_name = format("{}-q{}w{}.br", hex(digest), setting.quality, setting.window_bits);
        cached = options.cache_dir / asset.cache_name;
        if (auto hit = read_whole(cached)) {
            auto check = brotli_decompress({reinterpret_cast<const std::uint8_t*>(hit->data()), hit->size()},
                                           asset.decoded_size);
            if (check && *check == *bytes) {
                asset.brotli = std::move(*hit);
                return asset;
            }
        }
    }
    auto compressed = brotli_compress(*bytes, setting.quality, setting.window_bits);
    if (!compressed) return fail(format("{}: {}", path.string(), compressed.error()));
    asset.brotli = std::move(*compressed);
    if (!cached.empty()) {
        std::error_code ec;
        fs::create_directories(cached.parent_path(), ec);
        (void)replace_file(cached, asset.brotli);  // a value that cannot be cached is compressed again next time
    }
    return asset;
}

void append_u32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void append_u64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

Result<void> replace_file(const fs::path& path, std::string_view bytes) {
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return fail(format("cannot write {}", temp.string()));
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) return fail(format("cannot replace {}: {}", path.string(), ec.message()));
    return ok();
}

std::string script_hash_source_of(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char text[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    return format("'sha256-{}'", text);
}

Result<std::string> brotli_compress(std::string_view bytes, int quality, int window_bits) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    if (out.empty()) out.resize(bytes.size() + 1024);
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(quality, window_bits, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data()))) {
        return fail("Brotli compression failed");
    }
    out.resize(size);
    return out;
}

Result<std::string> brotli_decompress(std::span<const std::uint8_t> brotli, std::uint64_t decoded_size) {
    // One spare byte lets a stream that is longer than promised show up as a size mismatch.
    std::string out(static_cast<std::size_t>(decoded_size) + 1, '\0');
    std::size_t size = out.size();
    const auto result =
        BrotliDecoderDecompress(brotli.size(), brotli.data(), &size, reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != decoded_size) {
        return fail("the stored asset does not decompress to its recorded size");
    }
    out.resize(size);
    return out;
}

Result<std::vector<PackedAsset>> pack_asset_folder(const fs::path& folder, const AssetPackOptions& options) {
    if (sodium_init() < 0) return fail("libsodium cannot start");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return fail(format("{} is not a folder", folder.string()));

    std::vector<std::pair<fs::path, std::string>> files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string relative = fs::relative(it->path(), folder, ec).generic_string();
        if (ec) break;
        files.emplace_back(it->path(), "/" + relative);
    }
    if (ec) return fail(format("cannot list {}: {}", folder.string(), ec.message()));
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

    std::vector<std::optional<Result<PackedAsset>>> packed(files.size());
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            packed[i] = pack_file(files[i].first, files[i].second, options);
        }
    };
    const unsigned thread_count =
        std::max(1u, std::min<unsigned>(options.threads, static_cast<unsigned>(files.size())));
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < thread_count; ++t) threads.emplace_back(worker);
    worker();
    for (auto& t : threads) t.join();

    std::vector<PackedAsset> assets;
    assets.reserve(files.size());
    for (auto& result : packed) {
        if (!*result) return result->failure();
        assets.push_back(std::move(result->value()));
    }
    return assets;
}

Result<std::string> build_asset_blob(std::span<const PackedAsset> assets, std::uint64_t seed) {
    using namespace asset_format;
    if (assets.size() > UINT32_MAX) return fail("too many assets");
    std::vector<std::string_view> keys;
    for (const auto& asset : assets) keys.push_back(asset.key);
    auto layout = build_perfect_hash(keys, seed);
    if (!layout) return layout.failure();

    // The html map shares hash_key; with one key every displacement pair fits, so it takes (0, 0).
    const bool has_index = std::find(keys.begin(), keys.end(), std::string_view("/index.html")) != keys.end();
    const std::uint32_t html_entries = has_index ? 1 : 0;
    const auto html_displacements = static_cast<std::uint32_t>(displacement_count_for(html_entries));

    std::vector<const PackedAsset*> scripts;
    for (std::size_t slot = 0; slot < assets.size(); ++slot) {
        const PackedAsset& asset = assets[layout->key_at_slot[slot]];
        if (!asset.hash_source.empty()) scripts.push_back(&asset);
    }

    const std::size_t index_size = header_size + 8 * (layout->displacements.size() + html_displacements) +
                                   entry_size * assets.size() + text_ref_size * scripts.size() +
                                   html_entry_size * html_entries;
    std::string index;
    std::string data;
    auto place = [&](std::string_view bytes) {
        const std::uint64_t offset = index_size + data.size();
        data.append(bytes);
        return offset;
    };

    index.append(magic);
    append_u64(index, layout->hash_key);
    append_u32(index, static_cast<std::uint32_t>(assets.size()));
    append_u32(index, static_cast<std::uint32_t>(layout->displacements.size()));
    append_u32(index, static_cast<std::uint32_t>(scripts.size()));
    append_u32(index, html_entries);
    append_u32(index, html_displacements);
    append_u32(index, 0);  // html hash sources: the page has no inline scripts
    append_u64(index, 0);  // blob size, filled in below
    for (const Displacement& d : layout->displacements) {
        append_u32(index, d.d1);
        append_u32(index, d.d2);
    }
    for (std::uint32_t i = 0; i < html_displacements; ++i) {
        append_u32(index, 0);
        append_u32(index, 0);
    }
    for (std::size_t slot = 0; slot < assets.size(); ++slot) {
        const PackedAsset& asset = assets[layout->key_at_slot[slot]];
        append_u64(index, place(asset.key));
        append_u64(index, asset.key.size());
        append_u64(index, place(asset.brotli));
        append_u64(index, asset.brotli.size());
        append_u64(index, asset.decoded_size);
    }
    for (const PackedAsset* script : scripts) {
        append_u64(index, place(script->hash_source));
        append_u64(index, script->hash_source.size());
    }
    if (has_index) {
        append_u64(index, place("/index.html"));
        append_u64(index, std::string_view("/index.html").size());
        append_u64(index, 0);
        append_u64(index, 0);
    }
    if (index.size() != index_size) return fail("the asset index came out at the wrong size");

    std::string blob = std::move(index);
    blob += data;
    for (int i = 0; i < 8; ++i)
        blob[40 + static_cast<std::size_t>(i)] = static_cast<char>((blob.size() >> (8 * i)) & 0xff);

    // The table must resolve every key at its own slot before anything embeds it.
    auto table = open_asset_table({reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size()});
    if (!table) return fail(format("the packed asset table is invalid: {}", table.error()));
    return blob;
}

}  // namespace velko
