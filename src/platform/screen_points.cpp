#include "platform/screen_points.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velko::platform {

namespace {

std::int32_t physical_coordinate(double logical, std::int32_t corner, double ratio) {
    const double value = std::round(corner + (logical - corner) * ratio);
    if (!std::isfinite(value)) return corner;
    return static_cast<std::int32_t>(std::clamp<double>(value, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

PhysicalPosition physical_point(double x, double y, PhysicalPosition corner, double ratio) {
    return {physical_coordinate(x, corner.x, ratio), physical_coordinate(y, corner.y, ratio)};
}

}  // namespace velko::platform
