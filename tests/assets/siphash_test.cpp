#include "lib/siphash.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace velko {
namespace {

std::array<unsigned char, 16> bytes_of(const SipHash128& h) {
    std::array<unsigned char, 16> out{};
    for (int i = 0; i < 8; ++i) {
        out[static_cast<std::size_t>(i)] = static_cast<unsigned char>(h.h1 >> (8 * i));
        out[static_cast<std::size_t>(8 + i)] = static_cast<unsigned char>(h.h2 >> (8 * i));
    }
    return out;
}

// The key 00 01 .. 0f of the reference vectors, as the two little-endian words.
constexpr std::uint64_t reference_k0 = 0x0706050403020100ULL;
constexpr std::uint64_t reference_k1 = 0x0f0e0d0c0b0a0908ULL;

TEST(SipHash, TwoFourMatchesLibsodiumOnManyInputs) {
    ASSERT_GE(sodium_init(), 0);
    std::mt19937_64 random(7);
    for (std::size_t length = 0; length < 300; ++length) {
        for (int trial = 0; trial < 4; ++trial) {
            std::vector<unsigned char> data(length);
            for (auto& b : data) b = static_cast<unsigned char>(random());
            const std::uint64_t k0 = trial == 0 ? 0 : random();
            const std::uint64_t k1 = random();
            unsigned char key[16];
            for (int i = 0; i < 8; ++i) {
                key[i] = static_cast<unsigned char>(k0 >> (8 * i));
                key[8 + i] = static_cast<unsigned char>(k1 >> (8 * i));
            }
            unsigned char expected[16];
            crypto_shorthash_siphashx24(expected, data.data(), data.size(), key);
            const auto ours = bytes_of(siphash128<2, 4>(k0, k1, data));
            ASSERT_EQ(0, std::memcmp(expected, ours.data(), 16)) << "length " << length << " trial " << trial;
        }
    }
}

TEST(SipHash, TwoFourMatchesTheReferenceVectorOfTheEmptyInput) {
    const std::array<unsigned char, 16> expected{0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6,
                                                 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93};
    EXPECT_EQ(expected, bytes_of(siphash128<2, 4>(reference_k0, reference_k1, {})));
}

// Published SipHash-1-3 128-bit output for the empty input under the reference key (the siphasher crate's
// test vector).
TEST(SipHash, OneThreeMatchesThePublishedVectorOfTheEmptyInput) {
    const std::array<unsigned char, 16> expected{0xe7, 0x7e, 0xbc, 0xb2, 0x27, 0x88, 0xa5, 0xbe,
                                                 0xfd, 0x62, 0xdb, 0x6a, 0xdd, 0x30, 0x30, 0x01};
    EXPECT_EQ(expected, bytes_of(siphash128<1, 3>(reference_k0, reference_k1, {})));
    EXPECT_EQ(expected, bytes_of(siphash13_128(reference_k0, reference_k1, "")));
}

TEST(SipHash, OneThreeDiffersFromTwoFourAndDependsOnEveryByte) {
    const std::string text = "/assets/index-BiNLc3Qd.js";
    const auto base = siphash13_128(0, 42, text);
    const auto other_rounds =
        siphash128<2, 4>(0, 42, {reinterpret_cast<const unsigned char*>(text.data()), text.size()});
    EXPECT_NE(base.h1, other_rounds.h1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string changed = text;
        changed[i] ^= 1;
        EXPECT_NE(base.h1, siphash13_128(0, 42, changed).h1) << i;
    }
    EXPECT_NE(base.h1, siphash13_128(0, 43, text).h1);
}

static_assert(siphash128<1, 3>(reference_k0, reference_k1, {}).h1 == 0xbea58827b2bc7ee7ULL,
              "the hash is usable at compile time");

}  // namespace
}  // namespace velko
