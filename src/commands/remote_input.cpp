#include "commands/remote_input.h"

#include <cmath>

#include "lib/json.h"
#include "remote_capture/window_handle.h"

namespace velko {

std::int32_t round_to_i32(double value) {
    if (std::isnan(value)) return 0;
    double rounded = std::round(value);
    if (rounded <= -2147483648.0) return INT32_MIN;
    if (rounded >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(rounded);
}

std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

InputPoint window_point(const platform::WindowRect& rect, double x_ratio, double y_ratio, double window_ratio) {
    double extent = std::round(window_ratio * rect.height);
    return {wrapping_add(rect.left, round_to_i32(extent * x_ratio)),
            wrapping_add(rect.top, round_to_i32(y_ratio * rect.height))};
}

InputPoint screen_point(const platform::MonitorArea& monitor, double x_ratio, double y_ratio) {
    return {wrapping_add(monitor.x, round_to_i32(x_ratio * static_cast<double>(monitor.width))),
            wrapping_add(monitor.y, round_to_i32(y_ratio * static_cast<double>(monitor.height)))};
}

std::int64_t input_window_handle(const std::string& window_id) {
    auto first = window_id.find(':');
    if (first == std::string::npos) return 0;
    std::string_view rest = std::string_view(window_id).substr(first + 1);
    rest = rest.substr(0, rest.find(':'));
    return parse_handle_number(rest).value_or(0);
}

std::string click_message(InputPoint point, const std::string& type) {
    JsonValue message = {{"data", {{"type", type}, {"x", point.x}, {"y", point.y}}}, {"event", "click"}};
    return dump_compact(message);
}

std::string scroll_message(InputPoint point, const std::string& direction, double distance) {
    JsonValue amount = std::isfinite(distance) ? JsonValue(distance) : JsonValue(nullptr);
    JsonValue message = {{"data", {{"amount", amount}, {"direction", direction}, {"x", point.x}, {"y", point.y}}},
                         {"event", "scroll"}};
    return dump_compact(message);
}

}  // namespace velko
