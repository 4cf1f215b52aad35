// The perfect hash of the asset table: SipHash-1-3 (128-bit) keyed by (0, hash_key) splits a key's hash into a
// bucket selector g and two words f1, f2; each bucket's displacement pair (d1, d2) sends its keys to distinct
// slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace velko {

struct Displacement {
    std::uint32_t d1 = 0;
    std::uint32_t d2 = 0;
};

struct KeyHashes {
    std::uint32_t g = 0;
    std::uint32_t f1 = 0;
    std::uint32_t f2 = 0;
};

KeyHashes hash_key_text(std::string_view key, std::uint64_t hash_key);

// The slot of a key; `displacements` and `slot_count` must not be empty.
inline std::uint32_t displaced_slot(const KeyHashes& h, std::span<const Displacement> displacements,
                                    std::size_t slot_count) {
    const Displacement& d = displacements[h.g % displacements.size()];
    const std::uint32_t mixed = d.d2 + h.f1 * d.d1 + h.f2;  // wraps modulo 2^32 by design
    return static_cast<std::uint32_t>(mixed % slot_count);
}

// One displacement pair for every five keys or part of five.
constexpr std::size_t displacement_count_for(std::size_t key_count) { return (key_count + 4) / 5; }

struct PerfectHashLayout {
    std::uint64_t hash_key = 0;
    std::vector<Displacement> displacements;
    std::vector<std::size_t> key_at_slot;  // slot -> index into the keys given to the build
};

// Places every key on its own slot. Buckets go largest first, each taking the first (d1, d2) that puts all of
// its keys on free slots; when a bucket finds none, the next hash_key of a fixed sequence starting at `seed`
// is drawn and the build starts again, so the same keys always give the same table.
Result<PerfectHashLayout> build_perfect_hash(std::span<const std::string_view> keys, std::uint64_t seed = 0);

}  // namespace velko
