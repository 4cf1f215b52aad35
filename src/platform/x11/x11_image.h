// Reads an area of a window or pixmap into BGRX pixels: through a shared-memory segment when the server
// offers MIT-SHM (a 1080p screen in about 1 ms instead of 50 ms), else through XGetImage.
#pragma once

#include <cstddef>
#include <optional>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include "platform/capture.h"

namespace velko::platform::x11 {

class ImageReader {
public:
    explicit ImageReader(Display* display);
    ~ImageReader();

    // The area (x, y, width, height) of a drawable of the given visual and depth; none on any X error.
    std::optional<GrabbedImage> read(Drawable drawable, Visual* visual, int depth, int x, int y, unsigned width,
                                     unsigned height);

    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

private:
    bool ensure_segment(std::size_t bytes);
    void release_segment();
    std::optional<GrabbedImage> read_shm(Drawable drawable, Visual* visual, int depth, int x, int y,
                                         unsigned width, unsigned height);

    Display* m_display;
    bool m_shm_usable;
    XShmSegmentInfo m_segment{};
    std::size_t m_segment_bytes = 0;
};

}  // namespace velko::platform::x11
