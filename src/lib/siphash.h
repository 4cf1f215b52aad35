// SipHash in its 128-bit form with the round counts as parameters: the asset table hashes its keys with
// SipHash-1-3, and the 2-4 form lets tests compare the shared code with libsodium's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velko {

struct SipHash128 {
    std::uint64_t h1 = 0;  // the first eight output bytes, little-endian
    std::uint64_t h2 = 0;  // the last eight output bytes, little-endian
};

namespace siphash_detail {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct State {
    std::uint64_t v0, v1, v2, v3;

    constexpr void round() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
};

constexpr std::uint64_t load_le(const unsigned char* p, std::size_t n) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{p[i]} << (8 * i);
    return word;
}

}  // namespace siphash_detail

// SipHash-c-d with 128-bit output over `data`, keyed by the two 64-bit words (k0, k1).
template <int CompressionRounds, int FinalRounds>
constexpr SipHash128 siphash128(std::uint64_t k0, std::uint64_t k1, std::span<const unsigned char> data) {
    siphash_detail::State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL ^ 0xeeULL,
                            k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};
    const std::size_t length = data.size();
    const std::size_t whole = length & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8) {
        const std::uint64_t m = siphash_detail::load_le(data.data() + i, 8);
        s.v3 ^= m;
        for (int r = 0; r < CompressionRounds; ++r) s.round();
        s.v0 ^= m;
    }
    const std::uint64_t last =
        (std::uint64_t{length & 0xff} << 56) | siphash_detail::load_le(data.data() + whole, length - whole);
    s.v3 ^= last;
    for (int r = 0; r < CompressionRounds; ++r) s.round();
    s.v0 ^= last;

    s.v2 ^= 0xee;
    for (int r = 0; r < FinalRounds; ++r) s.round();
    SipHash128 out;
    out.h1 = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
    s.v1 ^= 0xdd;
    for (int r = 0; r < FinalRounds; ++r) s.round();
    out.h2 = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
    return out;
}

inline SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view text) {
    return siphash128<1, 3>(k0, k1, {reinterpret_cast<const unsigned char*>(text.data()), text.size()});
}

}  // namespace velko
