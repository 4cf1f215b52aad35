#include "lib/asset_table.h"

#include <cstring>

#include "lib/text.h"

namespace velko {
namespace {

std::uint64_t read_u64(std::span<const std::uint8_t> blob, std::size_t at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | blob[at + static_cast<std::size_t>(i)];
    return value;
}

std::uint32_t read_u32(std::span<const std::uint8_t> blob, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | blob[at + static_cast<std::size_t>(i)];
    return value;
}

std::string_view text_at(std::span<const std::uint8_t> blob, std::size_t offset, std::size_t length) {
    return {reinterpret_cast<const char*>(blob.data()) + offset, length};
}

bool range_fits(std::span<const std::uint8_t> blob, std::uint64_t offset, std::uint64_t length) {
    return offset <= blob.size() && length <= blob.size() - offset;
}

Displacement displacement_at(const AssetTable& t, std::size_t at) {
    return Displacement{read_u32(t.blob, at), read_u32(t.blob, at + 4)};
}

// Same hash, different map: the html map shares hash_key with the asset map.
std::optional<std::size_t> find_slot(const AssetTable& t, std::string_view key, std::size_t displacements_at,
                                     std::uint32_t displacement_count, std::size_t entries_at, std::size_t entry_size,
                                     std::uint32_t entry_count) {
    if (entry_count == 0 || displacement_count == 0) return std::nullopt;
    const KeyHashes h = hash_key_text(key, t.hash_key);
    const Displacement d = displacement_at(t, displacements_at + 8 * (h.g % displacement_count));
    const std::size_t slot = displaced_slot(h, std::span(&d, 1), entry_count);
    const std::size_t record = entries_at + slot * entry_size;
    const std::string_view stored = text_at(t.blob, static_cast<std::size_t>(read_u64(t.blob, record)),
                                            static_cast<std::size_t>(read_u64(t.blob, record + 8)));
    if (stored != key) return std::nullopt;
    return slot;
}

}  // namespace

Result<AssetTable> open_asset_table(std::span<const std::uint8_t> blob) {
    using namespace asset_format;
    if (blob.size() < header_size || std::memcmp(blob.data(), magic.data(), magic.size()) != 0) {
        return fail("the asset table has no valid header");
    }
    AssetTable t;
    t.blob = blob;
    t.hash_key = read_u64(blob, 8);
    t.entry_count = read_u32(blob, 16);
    t.displacement_count = read_u32(blob, 20);
    t.script_hash_count = read_u32(blob, 24);
    t.html_entry_count = read_u32(blob, 28);
    t.html_displacement_count = read_u32(blob, 32);
    t.html_source_count = read_u32(blob, 36);
    if (read_u64(blob, 40) != blob.size()) return fail("the asset table's size does not match its header");
    if (t.displacement_count != displacement_count_for(t.entry_count) ||
        t.html_displacement_count != displacement_count_for(t.html_entry_count)) {
        return fail("the asset table's displacement counts do not match its entry counts");
    }

    // Every count is 32-bit, so these sums cannot overflow a 64-bit size.
    std::uint64_t at = header_size;
    t.displacements_at = static_cast<std::size_t>(at);
    at += 8ULL * t.displacement_count;
    t.html_displacements_at = static_cast<std::size_t>(at);
    at += 8ULL * t.html_displacement_count;
    t.entries_at = static_cast<std::size_t>(at);
    at += std::uint64_t{entry_size} * t.entry_count;
    t.script_hashes_at = static_cast<std::size_t>(at);
    at += std::uint64_t{text_ref_size} * t.script_hash_count;
    t.html_entries_at = static_cast<std::size_t>(at);
    at += std::uint64_t{html_entry_size} * t.html_entry_count;
    t.html_sources_at = static_cast<std::size_t>(at);
    at += std::uint64_t{text_ref_size} * t.html_source_count;
    if (at > blob.size()) return fail("the asset table is shorter than its index");

    for (std::size_t slot = 0; slot < t.entry_count; ++slot) {
        const std::size_t record = t.entries_at + slot * entry_size;
        if (!range_fits(blob, read_u64(blob, record), read_u64(blob, record + 8)) ||
            !range_fits(blob, read_u64(blob, record + 16), read_u64(blob, record + 24))) {
            return fail(format("asset {} lies outside the table", slot));
        }
    }
    for (std::size_t i = 0; i < t.script_hash_count + std::size_t{t.html_source_count}; ++i) {
        const std::size_t record = i < t.script_hash_count
                                       ? t.script_hashes_at + i * text_ref_size
                                       : t.html_sources_at + (i - t.script_hash_count) * text_ref_size;
        if (!range_fits(blob, read_u64(blob, record), read_u64(blob, record + 8))) {
            return fail("a hash source lies outside the table");
        }
    }
    for (std::size_t slot = 0; slot < t.html_entry_count; ++slot) {
        const std::size_t record = t.html_entries_at + slot * html_entry_size;
        const std::uint64_t first = read_u64(blob, record + 16);
        const std::uint64_t count = read_u64(blob, record + 24);
        if (!range_fits(blob, read_u64(blob, record), read_u64(blob, record + 8)) || first > t.html_source_count ||
            count > t.html_source_count - first) {
            return fail("an html entry lies outside the table");
        }
    }
    // Every entry must sit at the slot its key hashes to, or lookups would miss it.
    for (std::size_t slot = 0; slot < t.entry_count; ++slot) {
        if (find_asset_slot(t, asset_at(t, slot).key) != slot) {
            return fail(format("asset {} is not at the slot of its key", slot));
        }
    }
    for (std::size_t slot = 0; slot < t.html_entry_count; ++slot) {
        const std::size_t record = t.html_entries_at + slot * html_entry_size;
        const std::string_view key = text_at(blob, static_cast<std::size_t>(read_u64(blob, record)),
                                             static_cast<std::size_t>(read_u64(blob, record + 8)));
        if (!html_hash_sources(t, key)) return fail(format("html entry {} is not at the slot of its key", slot));
    }
    return t;
}

std::optional<std::size_t> find_asset_slot(const AssetTable& table, std::string_view key) {
    return find_slot(table, key, table.displacements_at, table.displacement_count, table.entries_at,
                     asset_format::entry_size, table.entry_count);
}

AssetEntry asset_at(const AssetTable& table, std::size_t slot) {
    const std::size_t record = table.entries_at + slot * asset_format::entry_size;
    const auto key_offset = static_cast<std::size_t>(read_u64(table.blob, record));
    const auto key_length = static_cast<std::size_t>(read_u64(table.blob, record + 8));
    const auto value_offset = static_cast<std::size_t>(read_u64(table.blob, record + 16));
    const auto value_length = static_cast<std::size_t>(read_u64(table.blob, record + 24));
    return AssetEntry{text_at(table.blob, key_offset, key_length), table.blob.subspan(value_offset, value_length),
                      read_u64(table.blob, record + 32)};
}

std::string_view script_hash_source(const AssetTable& table, std::size_t index) {
    const std::size_t record = table.script_hashes_at + index * asset_format::text_ref_size;
    return text_at(table.blob, static_cast<std::size_t>(read_u64(table.blob, record)),
                   static_cast<std::size_t>(read_u64(table.blob, record + 8)));
}

std::optional<std::vector<std::string_view>> html_hash_sources(const AssetTable& table, std::string_view key) {
    const auto slot = find_slot(table, key, table.html_displacements_at, table.html_displacement_count,
                                table.html_entries_at, asset_format::html_entry_size, table.html_entry_count);
    if (!slot) return std::nullopt;
    const std::size_t record = table.html_entries_at + *slot * asset_format::html_entry_size;
    const auto first = static_cast<std::size_t>(read_u64(table.blob, record + 16));
    const auto count = static_cast<std::size_t>(read_u64(table.blob, record + 24));
    std::vector<std::string_view> sources;
    sources.reserve(count);
    for (std::size_t i = first; i < first + count; ++i) {
        const std::size_t source = table.html_sources_at + i * asset_format::text_ref_size;
        sources.push_back(text_at(table.blob, static_cast<std::size_t>(read_u64(table.blob, source)),
                                  static_cast<std::size_t>(read_u64(table.blob, source + 8))));
    }
    return sources;
}

}  // namespace velko
