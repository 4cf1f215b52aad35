// Reading back what the encoder wrote: base64 decoding, libjpeg decoding and the JPEG marker segments.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace velko::testing {

inline std::vector<std::uint8_t> base64_decode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<std::uint8_t> out;
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0) continue;
        group = (group << 6) | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(std::uint8_t(group >> bits));
        }
    }
    return out;
}

struct DecodedJpeg {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t pixel(unsigned x, unsigned y) const {
        const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
        return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
};

namespace detail {
struct DecodeErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
[[noreturn]] inline void decode_jump(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<DecodeErrors*>(cinfo->err)->jump, 1);
}
inline bool decode_into(const std::vector<std::uint8_t>& bytes, jpeg_decompress_struct& cinfo, DecodeErrors& errors,
                        DecodedJpeg& out) {
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = decode_jump;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = cinfo.output_width;
    out.height = cinfo.output_height;
    out.rgb.resize(std::size_t(out.width) * out.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.rgb.data() + std::size_t(cinfo.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}
}  // namespace detail

inline std::optional<DecodedJpeg> decode_jpeg(const std::vector<std::uint8_t>& bytes) {
    jpeg_decompress_struct cinfo{};
    detail::DecodeErrors errors{};
    DecodedJpeg out;
    if (!detail::decode_into(bytes, cinfo, errors, out)) return std::nullopt;
    return out;
}

// True when every channel differs by at most tolerance.
inline bool close_colour(std::uint32_t a, std::uint32_t b, int tolerance = 10) {
    for (int shift : {16, 8, 0}) {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

struct Segment {
    std::uint8_t marker = 0;
    std::vector<std::uint8_t> body;  // without the length field
};

// The marker segments up to and including the first SOS (whose body is its header only).
inline std::vector<Segment> jpeg_segments(const std::vector<std::uint8_t>& bytes) {
    std::vector<Segment> segments;
    std::size_t pos = 2;  // after SOI
    while (pos + 4 <= bytes.size() && bytes[pos] == 0xFF) {
        Segment segment;
        segment.marker = bytes[pos + 1];
        std::size_t length = std::size_t(bytes[pos + 2]) << 8 | bytes[pos + 3];
        segment.body.assign(bytes.begin() + long(pos + 4), bytes.begin() + long(pos + 2 + length));
        segments.push_back(segment);
        pos += 2 + length;
        if (segment.marker == 0xDA) break;
    }
    return segments;
}

}  // namespace velko::testing
