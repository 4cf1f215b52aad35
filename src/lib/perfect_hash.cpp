#include "lib/perfect_hash.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <unordered_set>

#include "lib/siphash.h"
#include "lib/text.h"

namespace velko {
namespace {

constexpr int max_hash_key_draws = 1000;

// splitmix64: a fixed, well-spread sequence of candidate hash keys.
std::uint64_t next_hash_key(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::optional<PerfectHashLayout> try_place(std::span<const std::string_view> keys, std::uint64_t hash_key) {
    const std::size_t n = keys.size();
    const std::size_t bucket_count = displacement_count_for(n);
    std::vector<KeyHashes> hashes;
    hashes.reserve(n);
    for (std::string_view key : keys) hashes.push_back(hash_key_text(key, hash_key));

    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
    std::vector<std::size_t> order(bucket_count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

    PerfectHashLayout layout;
    layout.hash_key = hash_key;
    layout.displacements.assign(bucket_count, Displacement{});
    constexpr std::size_t free_slot = static_cast<std::size_t>(-1);
    layout.key_at_slot.assign(n, free_slot);
    // Slots claimed by the pair under trial carry the trial's generation, so a trial costs no clearing.
    std::vector<std::uint64_t> trial_mark(n, 0);
    std::uint64_t generation = 0;
    std::vector<std::uint32_t> trial_slots;

    for (std::size_t bucket : order) {
        const auto& members = buckets[bucket];
        if (members.empty()) continue;
        bool placed = false;
        for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
                ++generation;
                trial_slots.clear();
                const Displacement pair{d1, d2};
                bool fits = true;
                for (std::size_t key : members) {
                    const std::uint32_t slot = displaced_slot(hashes[key], std::span(&pair, 1), n);
                    if (layout.key_at_slot[slot] != free_slot || trial_mark[slot] == generation) {
                        fits = false;
                        break;
                    }
                    trial_mark[slot] = generation;
                    trial_slots.push_back(slot);
                }
                if (!fits) continue;
                for (std::size_t i = 0; i < members.size(); ++i) layout.key_at_slot[trial_slots[i]] = members[i];
                layout.displacements[bucket] = pair;
                placed = true;
            }
        }
        if (!placed) return std::nullopt;
    }
    return layout;
}

}  // namespace

KeyHashes hash_key_text(std::string_view key, std::uint64_t hash_key) {
    const SipHash128 h = siphash13_128(0, hash_key, key);
    return KeyHashes{static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
                     static_cast<std::uint32_t>(h.h2)};
}

Result<PerfectHashLayout> build_perfect_hash(std::span<const std::string_view> keys, std::uint64_t seed) {
    std::unordered_set<std::string_view> seen;
    for (std::string_view key : keys) {
        if (!seen.insert(key).second) return fail(format("the key {} occurs twice", key));
    }
    std::uint64_t state = seed;
    for (int draw = 0; draw < max_hash_key_draws; ++draw) {
        if (auto layout = try_place(keys, next_hash_key(state))) return std::move(*layout);
    }
    return fail(format("no perfect hash found for {} keys after {} hash keys", keys.size(), max_hash_key_draws));
}

}  // namespace velko
