#include <gtest/gtest.h>

#include <algorithm>

#include "lib/base64.h"
#include "remote_capture/jpeg_encoder.h"
#include "jpeg_probe.h"

namespace velko {
namespace {

using testing::base64_decode;
using testing::close_colour;
using testing::decode_jpeg;
using testing::jpeg_segments;

// A BGRX image whose pixels come from a function of (x, y) giving 0xRRGGBB.
template <class F>
std::vector<std::uint8_t> bgrx_image(std::uint32_t width, std::uint32_t height, F colour) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint32_t rgb = colour(x, y);
            std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
            p[0] = rgb & 0xFF, p[1] = (rgb >> 8) & 0xFF, p[2] = (rgb >> 16) & 0xFF, p[3] = 0x5A;
        }
    return pixels;
}

std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& pixels, std::uint32_t w, std::uint32_t h, int max) {
    auto text = encode_thumbnail(pixels, w, h, max);
    EXPECT_TRUE(text);
    return text ? base64_decode(*text) : std::vector<std::uint8_t>{};
}

TEST(ScaledSize, OnlyTheWidthBoundsTheOutput) {
    struct Case {
        std::uint32_t width, height;
        std::int32_t max_width;
        std::uint32_t out_width, out_height;
    };
    for (auto c : {Case{1920, 1080, 180, 180, 101}, Case{100, 400, 180, 100, 400}, Case{360, 201, 180, 180, 101},
                   Case{20000, 10, 180, 180, 0}, Case{3840, 2160, 1920, 1920, 1080}, Case{1920, 1080, 1920, 1920, 1080},
                   Case{1366, 768, 1920, 1366, 768}, Case{181, 3, 180, 180, 3}, Case{640, 480, 0, 0, 0},
                   Case{640, 480, -5, 640, 480}}) {
        auto size = scaled_size(c.width, c.height, c.max_width);
        EXPECT_EQ(size.width, c.out_width) << c.width << "x" << c.height << " max " << c.max_width;
        EXPECT_EQ(size.height, c.out_height) << c.width << "x" << c.height << " max " << c.max_width;
    }
}

TEST(ScaledSize, NearestSamplingTakesTheMiddleOfEachStepAndStopsAtTheLastRow) {
    EXPECT_EQ(nearest_source_index(0, 2.0f, 201), 1u);
    EXPECT_EQ(nearest_source_index(99, 2.0f, 201), 199u);
    EXPECT_EQ(nearest_source_index(100, 2.0f, 201), 200u);  // (100.5 * 2) = 201 is past the end
    float scale = scaled_size(1920, 1080, 180).scale;
    EXPECT_EQ(nearest_source_index(0, scale, 1920), 5u);
    EXPECT_EQ(nearest_source_index(179, scale, 1920), 1914u);
    EXPECT_EQ(nearest_source_index(7, 1.0f, 10), 7u);
}

TEST(JpegEncoder, WritesBaselineJfifWithQuality70TablesAnd420Sampling) {
    auto jpeg = encode(bgrx_image(64, 48, [](auto x, auto y) { return (x * 4) << 16 | (y * 5) << 8 | 0x40; }), 64, 48,
                       1920);
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);

    static const int luminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    static const int chrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                        24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                        99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    static const int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    auto scaled = [](int entry) { return std::clamp((entry * 60 + 50) / 100, 1, 255); };

    std::vector<std::uint8_t> markers;
    int tables_checked = 0, huffman_tables = 0;
    for (const auto& segment : jpeg_segments(jpeg)) {
        markers.push_back(segment.marker);
        const auto& b = segment.body;
        if (segment.marker == 0xE0) {
            ASSERT_EQ(b.size(), 14u);
            EXPECT_EQ(std::string(b.begin(), b.begin() + 5), std::string("JFIF\0", 5));
            EXPECT_EQ(b[5], 1);   // version 1.01
            EXPECT_EQ(b[6], 1);
            EXPECT_EQ(b[7], 0);   // no density unit
            EXPECT_EQ(b[8] << 8 | b[9], 1);
            EXPECT_EQ(b[10] << 8 | b[11], 1);
        } else if (segment.marker == 0xDB) {
            for (std::size_t pos = 0; pos + 65 <= b.size(); pos += 65) {
                ASSERT_EQ(b[pos] >> 4, 0) << "8-bit entries";
                int table = b[pos] & 0x0F;
                ASSERT_LE(table, 1);
                const int* base = table == 0 ? luminance : chrominance;
                for (int k = 0; k < 64; ++k) EXPECT_EQ(b[pos + 1 + k], scaled(base[zigzag[k]])) << table << ":" << k;
                ++tables_checked;
            }
        } else if (segment.marker == 0xC0) {
            ASSERT_EQ(b.size(), 15u);
            EXPECT_EQ(b[0], 8);
            EXPECT_EQ(b[1] << 8 | b[2], 48);
            EXPECT_EQ(b[3] << 8 | b[4], 64);
            EXPECT_EQ(b[5], 3);
            EXPECT_EQ((std::vector<int>{b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14]}),
                      (std::vector<int>{1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
        } else if (segment.marker == 0xC4) {
            // The Annex K code-length counts of the four standard tables.
            static const std::vector<int> dc0 = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
            static const std::vector<int> dc1 = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
            static const std::vector<int> ac0 = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
            static const std::vector<int> ac1 = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
            for (std::size_t pos = 0; pos < b.size();) {
                int cls = b[pos] >> 4, id = b[pos] & 0x0F;
                std::vector<int> counts(b.begin() + long(pos + 1), b.begin() + long(pos + 17));
                const auto& expected = cls == 0 ? (id == 0 ? dc0 : dc1) : (id == 0 ? ac0 : ac1);
                EXPECT_EQ(counts, expected) << "class " << cls << " id " << id;
                int values = 0;
                for (int c : counts) values += c;
                pos += 17 + std::size_t(values);
                ++huffman_tables;
            }
        } else if (segment.marker == 0xDA) {
            EXPECT_EQ((std::vector<int>(b.begin(), b.end())),
                      (std::vector<int>{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
        }
    }
    EXPECT_EQ(tables_checked, 2);
    EXPECT_EQ(huffman_tables, 4);
    EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xC0), 1) << "one baseline frame";
    for (std::uint8_t other : {0xC1, 0xC2, 0xC3, 0xDD})  // no extended, progressive, lossless frame, no DRI
        EXPECT_EQ(std::count(markers.begin(), markers.end(), other), 0) << std::hex << int(other);
    EXPECT_EQ(markers.front(), 0xE0) << "JFIF header first";
}

TEST(JpegEncoder, DecodedColoursMatchTheSource) {
    // Four quadrants: red, green, blue and a grey; the fourth byte of each source pixel is never read.
    auto quadrant = [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        if (y < 48) return x < 64 ? 0xE02010 : 0x20C040;
        return x < 64 ? 0x1830D0 : 0x808080;
    };
    auto jpeg = encode(bgrx_image(128, 96, quadrant), 128, 96, 1920);
    auto decoded = decode_jpeg(jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 128u);
    EXPECT_EQ(decoded->height, 96u);
    for (auto [x, y] : {std::pair{20u, 20u}, {100u, 20u}, {20u, 70u}, {100u, 70u}})
        EXPECT_TRUE(close_colour(decoded->pixel(x, y), quadrant(x, y)))
            << x << "," << y << " got " << std::hex << decoded->pixel(x, y);
}

TEST(JpegEncoder, ScaledThumbnailKeepsTheLastSourceRow) {
    // 360 x 201: the last output row of the 180 x 101 thumbnail samples source row 200, painted white.
    auto pixels = bgrx_image(360, 201, [](auto, auto y) { return y >= 192 ? 0xFFFFFFu : 0x000000u; });
    auto decoded = decode_jpeg(encode(pixels, 360, 201, 180));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 180u);
    EXPECT_EQ(decoded->height, 101u);
    EXPECT_TRUE(close_colour(decoded->pixel(90, 100), 0xFFFFFF, 16));
    EXPECT_TRUE(close_colour(decoded->pixel(90, 40), 0x000000, 16));
}

TEST(JpegEncoder, RefusedSizesGiveNoResult) {
    std::vector<std::uint8_t> wide(std::size_t(65536) * 4, 0x80);
    EXPECT_FALSE(encode_thumbnail(wide, 20000, 10, 180)) << "scaled height 0";
    EXPECT_FALSE(encode_thumbnail(wide, 65536, 1, 70000)) << "wider than 65535";
    // libjpeg itself stops at 65500: its refusal must come back as no result, not end the process.
    EXPECT_FALSE(encode_thumbnail(wide, 65501, 1, 70000));
    EXPECT_TRUE(encode_thumbnail(wide, 65500, 1, 70000));
    EXPECT_FALSE(encode_thumbnail(wide, 0, 1, 180));
    EXPECT_FALSE(encode_thumbnail(std::vector<std::uint8_t>(8), 4, 4, 180)) << "fewer bytes than the size says";
}

TEST(Base64, StandardAlphabetWithPadding) {
    auto encode_text = [](std::string text) {
        return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    EXPECT_EQ(encode_text(""), "");
    EXPECT_EQ(encode_text("f"), "Zg==");
    EXPECT_EQ(encode_text("fo"), "Zm8=");
    EXPECT_EQ(encode_text("foo"), "Zm9v");
    EXPECT_EQ(encode_text("foobar"), "Zm9vYmFy");
    EXPECT_EQ(encode_text("\xFB\xFF\xBF"), "+/+/");
}

}  // namespace
}  // namespace velko
