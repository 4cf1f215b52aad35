#include "platform/x11/x11_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include <X11/Xutil.h>

#include "platform/x11/x11_display.h"

namespace velko::platform::x11 {

namespace {

int mask_shift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return shift;
}

int mask_bits(unsigned long mask) {
    int bits = 0;
    for (mask >>= mask_shift(mask); mask & 1; mask >>= 1) ++bits;
    return bits;
}

std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    unsigned long value = (pixel & mask) >> mask_shift(mask);
    int bits = mask_bits(mask);
    if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
    unsigned long max = (1ul << bits) - 1;
    return static_cast<std::uint8_t>(value * 255 / max);
}

GrabbedImage to_bgrx(XImage* image, Visual* visual, unsigned width, unsigned height) {
    // Images of pixmaps come back without colour masks (a pixmap has no visual): the drawable's visual
    // supplies them.
    if (!image->red_mask && !image->green_mask && !image->blue_mask && visual) {
        image->red_mask = visual->red_mask;
        image->green_mask = visual->green_mask;
        image->blue_mask = visual->blue_mask;
    }
    GrabbedImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(std::size_t(width) * height * 4);
    std::size_t row_bytes = std::size_t(width) * 4;
    // The common TrueColor layout is already blue, green, red, pad in memory: rows are copied as they are.
    bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                  image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (unsigned y = 0; y < height; ++y) {
        std::uint8_t* row = out.pixels.data() + y * row_bytes;
        if (direct) {
            std::memcpy(row, image->data + std::size_t(y) * image->bytes_per_line, row_bytes);
            continue;
        }
        for (unsigned x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, int(x), int(y));
            row[x * 4 + 0] = channel(pixel, image->blue_mask);
            row[x * 4 + 1] = channel(pixel, image->green_mask);
            row[x * 4 + 2] = channel(pixel, image->red_mask);
            row[x * 4 + 3] = 0;
        }
    }
    return out;
}

}  // namespace

ImageReader::ImageReader(Display* display) : m_display(display) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    m_shm_usable = XShmQueryExtension(display) && XShmQueryVersion(display, &major, &minor, &pixmaps);
}

ImageReader::~ImageReader() { release_segment(); }

void ImageReader::release_segment() {
    if (!m_segment_bytes) return;
    {
        ErrorTrap trap(m_display);
        XShmDetach(m_display, &m_segment);
    }
    shmdt(m_segment.shmaddr);
    m_segment = {};
    m_segment_bytes = 0;
}

bool ImageReader::ensure_segment(std::size_t bytes) {
    if (m_segment_bytes >= bytes) return true;
    release_segment();
    // Grow in whole 4 MiB steps so that windows of slightly different sizes share one segment.
    constexpr std::size_t step = 4u << 20;
    std::size_t size = (bytes + step - 1) / step * step;
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    m_segment.shmid = id;
    m_segment.shmaddr = static_cast<char*>(address);
    m_segment.readOnly = False;
    bool attached = false;
    {
        ErrorTrap trap(m_display);
        attached = XShmAttach(m_display, &m_segment) && !trap.failed();
    }
    // Marked for removal at once: the segment goes away with the last user, even if this process dies.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        m_segment = {};
        return false;
    }
    m_segment_bytes = size;
    return true;
}

std::optional<GrabbedImage> ImageReader::read_shm(Drawable drawable, Visual* visual, int depth, int x, int y,
                                                  unsigned width, unsigned height) {
    XImage* image = XShmCreateImage(m_display, visual, unsigned(depth), ZPixmap, nullptr, &m_segment, width, height);
    if (!image) return std::nullopt;
    std::size_t bytes = std::size_t(image->bytes_per_line) * height;
    if (!ensure_segment(bytes)) {
        XDestroyImage(image);
        m_shm_usable = false;  // a remote display or no segments left: plain reads from now on
        return std::nullopt;
    }
    image->data = m_segment.shmaddr;
    image->obdata = reinterpret_cast<char*>(&m_segment);
    std::optional<GrabbedImage> result;
    {
        ErrorTrap trap(m_display);
        Status ok = XShmGetImage(m_display, drawable, image, x, y, AllPlanes);
        if (ok && !trap.failed()) result = to_bgrx(image, visual, width, height);
    }
    image->data = nullptr;  // the segment is ours, not the image's
    XDestroyImage(image);
    return result;
}

std::optional<GrabbedImage> ImageReader::read(Drawable drawable, Visual* visual, int depth, int x, int y,
                                              unsigned width, unsigned height) {
    if (width == 0 || height == 0) return std::nullopt;
    if (m_shm_usable) {
        auto grabbed = read_shm(drawable, visual, depth, x, y, width, height);
        if (grabbed) return grabbed;
        // Still usable means the drawable itself failed; a plain read would fail the same way.
        if (m_shm_usable) return std::nullopt;
    }
    ErrorTrap trap(m_display);
    XImage* image = XGetImage(m_display, drawable, x, y, width, height, AllPlanes, ZPixmap);
    if (trap.failed() || !image) {
        if (image) XDestroyImage(image);
        return std::nullopt;
    }
    GrabbedImage grabbed = to_bgrx(image, visual, width, height);
    XDestroyImage(image);
    return grabbed;
}

}  // namespace velko::platform::x11
