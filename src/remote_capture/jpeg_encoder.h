// Grabbed images as JPEG: nearest-neighbour scaling to a maximum width, then a baseline JPEG of quality 70
// (JFIF 1.01, 4:2:0, the standard tables), given as base64 text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velko {

// The output size and the scale factor for an image shrunk to at most max_width pixels wide; only the
// width bounds it, and an image is never enlarged.
struct ScaledSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float scale = 1;
};
ScaledSize scaled_size(std::uint32_t width, std::uint32_t height, std::int32_t max_width);

// The source row or column that output index i samples: the integer part of (i + 0.5) * scale in 32-bit
// float, limited to the last one.
std::uint32_t nearest_source_index(std::uint32_t i, float scale, std::uint32_t source_count);

// The JPEG file of a BGRX image (4 bytes per pixel, blue first) scaled to max_width; none when the scaled
// size is empty or beyond what JPEG can hold, or the encoder refuses it.
std::optional<std::vector<std::uint8_t>> encode_scaled_jpeg(std::span<const std::uint8_t> bgrx, std::uint32_t width,
                                                            std::uint32_t height, std::int32_t max_width);

// The base64 text of that JPEG file.
std::optional<std::string> encode_thumbnail(std::span<const std::uint8_t> bgrx, std::uint32_t width,
                                            std::uint32_t height, std::int32_t max_width);

}  // namespace velko
