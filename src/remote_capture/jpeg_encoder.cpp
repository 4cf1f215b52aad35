#include "remote_capture/jpeg_encoder.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <jpeglib.h>

#include "lib/base64.h"

namespace velko {

namespace {

constexpr int jpeg_quality = 70;
constexpr std::uint32_t max_jpeg_side = 65535;

// libjpeg ends the process on an error by default; ours jumps back to the call instead.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void jump_back(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void stay_quiet(j_common_ptr) {}

// Everything the encoder touches lives in the caller's frame, so it keeps its value across the jump.
struct JpegJob {
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    JSAMPROW* rows = nullptr;
    std::uint32_t width = 0, height = 0;
    unsigned char* output = nullptr;  // malloc'ed by libjpeg's memory destination
    unsigned long output_size = 0;
};

bool compress(JpegJob& job) {
    jpeg_compress_struct& cinfo = job.cinfo;
    cinfo.err = jpeg_std_error(&job.errors.pub);
    job.errors.pub.error_exit = jump_back;
    job.errors.pub.output_message = stay_quiet;
    if (setjmp(job.errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &job.output, &job.output_size);
    cinfo.image_width = job.width;
    cinfo.image_height = job.height;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    // Baseline: quality 70 on the IJG scale with tables limited to 8-bit entries.
    jpeg_set_quality(&cinfo, jpeg_quality, TRUE);
    cinfo.optimize_coding = FALSE;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
    // 4:2:0: luminance 2 x 2, both chrominance components 1 x 1, each with its own tables.
    for (int i = 0; i < 3; ++i) {
        cinfo.comp_info[i].h_samp_factor = i == 0 ? 2 : 1;
        cinfo.comp_info[i].v_samp_factor = i == 0 ? 2 : 1;
        cinfo.comp_info[i].quant_tbl_no = i == 0 ? 0 : 1;
        cinfo.comp_info[i].dc_tbl_no = i == 0 ? 0 : 1;
        cinfo.comp_info[i].ac_tbl_no = i == 0 ? 0 : 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height)
        jpeg_write_scanlines(&cinfo, job.rows + cinfo.next_scanline, cinfo.image_height - cinfo.next_scanline);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

std::uint32_t limit_u32(float value) {
    if (!(value > 0)) return 0;
    if (value >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::uint32_t nearest_source_index(std::uint32_t i, float scale, std::uint32_t source_count) {
    float position = (static_cast<float>(i) + 0.5f) * scale;
    auto whole = position >= 1.8e19f ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(position);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(whole, source_count - 1));
}

ScaledSize scaled_size(std::uint32_t width, std::uint32_t height, std::int32_t max_width) {
    float ratio;
    if (max_width == 0)
        ratio = width == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    else
        ratio = static_cast<float>(width) / static_cast<float>(max_width);
    float scale = std::isnan(ratio) ? 1.0f : std::max(ratio, 1.0f);
    return {limit_u32(std::round(static_cast<float>(width) / scale)),
            limit_u32(std::round(static_cast<float>(height) / scale)), scale};
}

std::optional<std::vector<std::uint8_t>> encode_scaled_jpeg(std::span<const std::uint8_t> bgrx, std::uint32_t width,
                                                            std::uint32_t height, std::int32_t max_width) {
    if (width == 0 || height == 0 || bgrx.size() < std::size_t(width) * height * 4) return std::nullopt;
    ScaledSize size = scaled_size(width, height, max_width);
    if (size.width == 0 || size.height == 0 || size.width > max_jpeg_side || size.height > max_jpeg_side)
        return std::nullopt;

    std::vector<std::uint8_t> scaled;
    std::vector<JSAMPROW> rows(size.height);
    auto* source = const_cast<std::uint8_t*>(bgrx.data());  // libjpeg only reads its input rows
    std::size_t source_stride = std::size_t(width) * 4;
    if (size.width == width && size.height == height) {
        // Scale 1 samples every pixel in place: the grab is encoded as it is.
        for (std::uint32_t y = 0; y < height; ++y) rows[y] = source + y * source_stride;
    } else {
        std::vector<std::uint32_t> columns(size.width);
        for (std::uint32_t x = 0; x < size.width; ++x) columns[x] = nearest_source_index(x, size.scale, width) * 4;
        std::size_t stride = std::size_t(size.width) * 4;
        scaled.resize(stride * size.height);
        for (std::uint32_t y = 0; y < size.height; ++y) {
            const std::uint8_t* in = source + nearest_source_index(y, size.scale, height) * source_stride;
            std::uint8_t* out = scaled.data() + y * stride;
            for (std::uint32_t x = 0; x < size.width; ++x) std::memcpy(out + x * 4, in + columns[x], 4);
            rows[y] = out;
        }
    }

    JpegJob job{};
    job.rows = rows.data();
    job.width = size.width;
    job.height = size.height;
    bool done = compress(job);
    std::optional<std::vector<std::uint8_t>> result;
    if (done) result.emplace(job.output, job.output + job.output_size);
    std::free(job.output);
    return result;
}

std::optional<std::string> encode_thumbnail(std::span<const std::uint8_t> bgrx, std::uint32_t width,
                                            std::uint32_t height, std::int32_t max_width) {
    auto jpeg = encode_scaled_jpeg(bgrx, width, height, max_width);
    if (!jpeg) return std::nullopt;
    return base64_encode(*jpeg);
}

}  // namespace velko
