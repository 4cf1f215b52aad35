// Facts the pages read about the desktop, as the shell reports them.
#include <gtest/gtest.h>

#include "platform/screen_points.h"
#include "platform/system.h"

namespace velko::platform {
namespace {

TEST(LocaleTag, IsAFullTagWithItsRegion) {
    const std::pair<const char*, const char*> cases[] = {
        {"zh_CN.UTF-8", "zh-CN"}, {"en_US.UTF-8", "en-US"}, {"en_GB", "en-GB"},  {"de_DE@euro", "de-DE"},
        {"zh_TW.Big5@x", "zh-TW"}, {"fr", "fr"},             {"C", "en-US"},     {"C.UTF-8", "en-US"},
        {"POSIX", "en-US"},        {"", "en-US"},
    };
    for (const auto& [posix, tag] : cases) EXPECT_EQ(locale_tag_of(posix), tag) << posix;
}

// A window's logical position on a scaled screen lands where the desktop shows it, in the coordinates the
// monitors are reported in.
TEST(ScreenPoints, AWindowOnAScaledScreenIsPlacedFromThatScreensCorner) {
    struct Case {
        double x, y;
        PhysicalPosition corner;
        double ratio;
        PhysicalPosition expected;
    } cases[] = {
        {100, 50, {0, 0}, 1, {100, 50}},
        {100, 50, {0, 0}, 2, {200, 100}},
        // The second screen starts at 1920: 100 logical pixels into it are 150 physical ones at 1.5.
        {2020, 10, {1920, 0}, 1.5, {2070, 15}},
        {1920, 0, {1920, 0}, 1.5, {1920, 0}},
        // A screen above and left of the primary one.
        {-1000, -500, {-2560, -1440}, 2, {560, 440}},
        {2021, 3, {1920, 0}, 1.25, {2046, 4}},  // 126.25 and 3.75 rounded
        {1e12, 0, {0, 0}, 2, {2147483647, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(physical_point(c.x, c.y, c.corner, c.ratio), c.expected) << c.x << "," << c.y << " x" << c.ratio;
    }
}

}  // namespace
}  // namespace velko::platform
