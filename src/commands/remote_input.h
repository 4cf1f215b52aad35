// Remote clicks and scrolls: a point given as fractions of a window or of the primary monitor becomes
// desktop coordinates, and a click or scroll message for the media server.
#pragma once

#include <cstdint>
#include <string>

#include "platform/capture.h"
#include "platform/shell.h"

namespace velko {

struct InputPoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const InputPoint&) const = default;
};

// Nearest integer with halves away from zero, clamped to the signed 32-bit range; NaN gives 0.
std::int32_t round_to_i32(double value);
// Two's-complement addition that wraps on overflow.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b);

// The window's horizontal extent is its height times window_ratio (the captured picture's aspect), not
// its own width.
InputPoint window_point(const platform::WindowRect& rect, double x_ratio, double y_ratio, double window_ratio);
InputPoint screen_point(const platform::MonitorArea& monitor, double x_ratio, double y_ratio);

// The handle in "<kind>:<number>[:...]"; 0 without ":" or when the number does not read.
std::int64_t input_window_handle(const std::string& window_id);

std::string click_message(InputPoint point, const std::string& type);
// amount is the distance as a floating-point number, or null when it is not finite.
std::string scroll_message(InputPoint point, const std::string& direction, double distance);

}  // namespace velko
