// The primary monitor has one answer for the screen grab and for remote screen input alike.
#include <gtest/gtest.h>

#include <tuple>

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include "platform/capture.h"
#include "x_desktop.h"

namespace velko {
namespace {

struct Area {
    int left, top, width, height;
    bool operator==(const Area&) const = default;
};

// A monitor of the given area, as a desktop configuration tool would declare it.
void declare_monitor(testing::XDesktop& desktop, const char* name, Area area, bool primary) {
    XRRMonitorInfo monitor{};
    monitor.name = XInternAtom(desktop.display(), name, False);
    monitor.primary = primary;
    monitor.x = area.left, monitor.y = area.top;
    monitor.width = area.width, monitor.height = area.height;
    monitor.mwidth = area.width / 4, monitor.mheight = area.height / 4;
    XRRSetMonitor(desktop.display(), desktop.root(), &monitor);
    XSync(desktop.display(), False);
}

TEST(PrimaryMonitor, TheGrabAndTheSharedAnswerFollowTheSameRule) {
    auto desktop = testing::XDesktop::open();
    if (!desktop) GTEST_SKIP() << "needs a display";
    struct Case {
        const char* what;
        std::vector<std::pair<Area, bool>> monitors;  // declared in this order; true marks primary
        Area expected;
    };
    const Case cases[] = {
        {"nothing declared: the whole screen", {}, {0, 0, 1920, 1080}},
        {"a monitor marked primary wins wherever it is", {{{960, 0, 960, 1080}, true}}, {960, 0, 960, 1080}},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [area, primary] : c.monitors)
            declare_monitor(*desktop, ("velko-test-" + std::to_string(serial++)).c_str(), area, primary);
        auto capture = platform::DesktopCapture::open();
        ASSERT_TRUE(capture);
        auto own = (*capture)->primary_monitor();
        auto shared = platform::desktop_primary_monitor();
        ASSERT_TRUE(own && shared);
        EXPECT_EQ((Area{own->left, own->top, own->width, own->height}), c.expected);
        EXPECT_EQ((Area{shared->left, shared->top, shared->width, shared->height}), c.expected);
        auto grabbed = (*capture)->capture_primary_screen();
        ASSERT_TRUE(grabbed);
        EXPECT_EQ(static_cast<int>(grabbed->width), c.expected.width);
        EXPECT_EQ(static_cast<int>(grabbed->height), c.expected.height);
    }
}

TEST(PrimaryMonitor, TheLeftButtonIsSeenHeldOnlyWhileItIsDown) {
    auto desktop = testing::XDesktop::open();
    if (!desktop) GTEST_SKIP() << "needs a display";
    EXPECT_EQ(platform::desktop_left_button_down(), false);
    for (auto [button, pressed, expected] : {std::tuple{1u, true, true}, std::tuple{1u, false, false},
                                             std::tuple{3u, true, false}, std::tuple{3u, false, false}}) {
        XTestFakeButtonEvent(desktop->display(), button, pressed, CurrentTime);
        XSync(desktop->display(), False);
        EXPECT_EQ(platform::desktop_left_button_down(), expected) << "button " << button << (pressed ? " down" : " up");
    }
}

TEST(PrimaryMonitor, WithoutADisplayThereIsNoAnswer) {
    if (std::getenv("DISPLAY")) GTEST_SKIP() << "runs only without a display";
    EXPECT_FALSE(platform::desktop_primary_monitor());
    EXPECT_FALSE(platform::desktop_left_button_down());
}

}  // namespace
}  // namespace velko
