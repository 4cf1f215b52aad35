#include <gtest/gtest.h>

#include "platform/page_events.h"

namespace velko::platform {
namespace {

TEST(PageEvents, AWindowGetsOnlyTheEventsItsPageListenedTo) {
    PageEvents tool;
    EXPECT_FALSE(tool.wants("window-capture-frame"));
    tool.listened("user-logout");
    tool.listened("user-logout");
    EXPECT_TRUE(tool.wants("user-logout"));
    EXPECT_FALSE(tool.wants("window-capture-frame"));
    // Names are matched whole, as the bridge dispatches them.
    EXPECT_FALSE(tool.wants("user-logout:done"));
    EXPECT_FALSE(tool.wants("user"));
}

}  // namespace
}  // namespace velko::platform
