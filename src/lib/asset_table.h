// The packed page assets: a read-only view over the table that the build packs from dist/ and embeds in the
// executable. Opening checks every offset once; lookups then cost one hash and one key comparison.
//
// Blob layout (integers little-endian):
//   header      magic "VLKASST1", hash_key u64, entry/displacement/script-hash counts u32 x3,
//               html entry/displacement/source counts u32 x3, blob size u64
//   u32 pairs   displacements (d1, d2), then the html map's displacements
//   entries     per slot: key offset, key length, value offset, value length, decoded length (u64 each)
//   scripts     per script hash source: offset, length (u64 each)
//   html        per slot: key offset, key length, first source index, source count (u64 each),
//               then per html hash source: offset, length (u64 each)
//   bytes       keys, Brotli values and texts, addressed by the offsets above
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "lib/perfect_hash.h"
#include "lib/result.h"

namespace velko {

namespace asset_format {
inline constexpr std::string_view magic = "VLKASST1";
inline constexpr std::size_t header_size = 48;
inline constexpr std::size_t entry_size = 40;
inline constexpr std::size_t text_ref_size = 16;
inline constexpr std::size_t html_entry_size = 32;
}  // namespace asset_format

struct AssetTable {
    std::span<const std::uint8_t> blob;
    std::uint64_t hash_key = 0;
    std::uint32_t entry_count = 0;
    std::uint32_t displacement_count = 0;
    std::uint32_t script_hash_count = 0;
    std::uint32_t html_entry_count = 0;
    std::uint32_t html_displacement_count = 0;
    std::uint32_t html_source_count = 0;
    // Where each section starts within the blob.
    std::size_t displacements_at = 0;
    std::size_t html_displacements_at = 0;
    std::size_t entries_at = 0;
    std::size_t script_hashes_at = 0;
    std::size_t html_entries_at = 0;
    std::size_t html_sources_at = 0;
};

struct AssetEntry {
    std::string_view key;
    std::span<const std::uint8_t> brotli;
    std::uint64_t decoded_size = 0;
};

// Checks the blob's layout; the view refers to `blob`, which must outlive it.
Result<AssetTable> open_asset_table(std::span<const std::uint8_t> blob);

// The slot of `key`, or none when it is not in the table.
std::optional<std::size_t> find_asset_slot(const AssetTable& table, std::string_view key);
AssetEntry asset_at(const AssetTable& table, std::size_t slot);
std::string_view script_hash_source(const AssetTable& table, std::size_t index);
// The hash sources of the inline scripts of an HTML asset; none when the page is not in the html map.
std::optional<std::vector<std::string_view>> html_hash_sources(const AssetTable& table, std::string_view key);

}  // namespace velko
