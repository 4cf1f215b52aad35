#include <gtest/gtest.h>

#include <algorithm>

#include "command_runner.h"
#include "jpeg_probe.h"
#include "remote_capture/capture_sources.h"
#include "support/fake_shell.h"
#include "x_desktop.h"

namespace velko {
namespace {

using testing::base64_decode;
using testing::close_colour;
using testing::decode_jpeg;

TEST(CaptureSources, TitlesAreTrimmedAndBlankOrDesktopTitlesSkipped) {
    struct Case {
        std::u16string title;
        std::optional<std::string> listed;
    };
    std::u16string unpaired = u"ab";
    unpaired.push_back(char16_t(0xD83D));
    for (const auto& c : {Case{u"  Scoreboard \t", "Scoreboard"}, Case{u"\u3000直播\u00a0", "直播"},
                          Case{u"   ", std::nullopt}, Case{u"", std::nullopt}, Case{u"Program Manager", std::nullopt},
                          Case{u"Program Manager  ", std::nullopt}, Case{u"Program Manager 2", "Program Manager 2"},
                          Case{unpaired, "ab\xEF\xBF\xBD"}}) {
        EXPECT_EQ(listed_title(c.title), c.listed) << utf16_to_utf8(c.title);
    }
}

TEST(CaptureSources, SourceRecordsKeepTheirKeysInByteOrder) {
    EXPECT_EQ(dump_compact(window_source(-42, "A", "")),
              R"({"displayId":"","id":"window:-42","isScreen":false,"name":"A","thumbnail":""})");
    EXPECT_EQ(dump_compact(screen_source(2, "data:image/jpeg;base64,AA==")),
              R"({"displayId":"2","id":"screen:2","isScreen":true,"name":"屏幕2","thumbnail":"data:image/jpeg;base64,AA=="})");
    EXPECT_EQ(thumbnail_url(std::nullopt), "");
}

struct Listing {
    JsonValue sources;
    std::string log;
};

Listing list_sources() {
    auto shell = std::make_shared<velko::testing::FakeShell>();
    velko::testing::StdoutCapture captured;
    auto answer = velko::testing::run_command(shell, "get_desktop_sources", "{}");
    Listing listing{nullptr, captured.text()};
    EXPECT_TRUE(answer && answer->has_value());
    if (answer && answer->has_value()) listing.sources = answer->value();
    return listing;
}

const JsonValue* find_source(const JsonValue& sources, const std::string& id) {
    for (const auto& source : sources)
        if (source["id"] == id) return &source;
    return nullptr;
}

std::string window_id(unsigned long window) { return "window:" + std::to_string(window); }

std::optional<velko::testing::DecodedJpeg> decode_thumbnail(const JsonValue& source) {
    std::string url = source["thumbnail"].get<std::string>();
    const std::string prefix = "data:image/jpeg;base64,";
    if (url.rfind(prefix, 0) != 0) return std::nullopt;
    return decode_jpeg(base64_decode(url.substr(prefix.size())));
}

TEST(CaptureSourcesOnDisplay, ListsTitledWindowsFrontToBackThenTheScreen) {
    VELKO_REQUIRE_DISPLAY(desktop);
    if (desktop->has_window_manager()) GTEST_SKIP() << "needs a display without a window manager";
    auto red = desktop->create_window(100, 100, 400, 300, 0xD02020, "  红色 window  ");
    auto blank = desktop->create_window(50, 600, 100, 100, 0x808080, "   ");
    auto desk = desktop->create_window(200, 600, 100, 100, 0x808080, "Program Manager  ");
    auto hidden = desktop->create_window(400, 600, 100, 100, 0x808080, "hidden", false);
    auto untitled = desktop->create_window(600, 600, 100, 100, 0x808080, "");
    auto wide = desktop->create_window(0, 1000, 20000, 10, 0x808080, "wide");
    auto green = desktop->create_window(900, 200, 400, 300, 0x20C040, "Green");
    // Blue covers the middle of the red window; the red thumbnail must still be red there.
    auto blue = desktop->create_window(150, 150, 200, 150, 0x2040E0, "Blue");

    auto listing = list_sources();
    const JsonValue& sources = listing.sources;
    ASSERT_TRUE(sources.is_array());
    std::vector<std::string> ids;
    for (const auto& source : sources) ids.push_back(source["id"]);
    std::vector<std::string> expected = {window_id(blue), window_id(green), window_id(wide), window_id(red),
                                         "screen:1"};
    EXPECT_EQ(ids, expected);
    for (auto skipped : {blank, desk, hidden, untitled}) EXPECT_FALSE(find_source(sources, window_id(skipped)));
    EXPECT_NE(listing.log.find("[远程控制] 枚举捕获源: 窗口 4 个, 显示器 1 个\n"), std::string::npos) << listing.log;
    EXPECT_NE(listing.log.find("[远程控制] 显示器: screen:1 "), std::string::npos) << listing.log;
    EXPECT_NE(listing.log.find(" @ (0,0) 1920x1080\n"), std::string::npos) << listing.log;

    const JsonValue* red_source = find_source(sources, window_id(red));
    ASSERT_TRUE(red_source);
    EXPECT_EQ((*red_source)["name"], "红色 window");
    EXPECT_EQ((*red_source)["displayId"], "");
    EXPECT_EQ((*red_source)["isScreen"], false);
    auto red_thumb = decode_thumbnail(*red_source);
    ASSERT_TRUE(red_thumb);
    EXPECT_EQ(red_thumb->width, 180u);
    EXPECT_EQ(red_thumb->height, 135u);
    EXPECT_TRUE(close_colour(red_thumb->pixel(10, 10), 0xD02020));
    EXPECT_TRUE(close_colour(red_thumb->pixel(60, 50), 0xD02020)) << "covered part: " << std::hex
                                                                   << red_thumb->pixel(60, 50);

    EXPECT_EQ((*find_source(sources, window_id(wide)))["thumbnail"], "") << "scaled height 0 gives no thumbnail";

    const JsonValue& screen = sources.back();
    EXPECT_EQ(screen["name"], "屏幕1");
    EXPECT_EQ(screen["displayId"], "1");
    EXPECT_EQ(screen["isScreen"], true);
    auto screen_thumb = decode_thumbnail(screen);
    ASSERT_TRUE(screen_thumb);
    EXPECT_EQ(screen_thumb->width, 180u);
    EXPECT_EQ(screen_thumb->height, 101u);
    EXPECT_TRUE(close_colour(screen_thumb->pixel(103, 32), 0x20C040)) << std::hex << screen_thumb->pixel(103, 32);
}

TEST(CaptureSourcesOnDisplay, KeepsTheFrontmostFiftyWindows) {
    VELKO_REQUIRE_DISPLAY(desktop);
    if (desktop->has_window_manager()) GTEST_SKIP() << "needs a display without a window manager";
    std::vector<unsigned long> windows;
    for (int i = 0; i < 60; ++i)
        windows.push_back(desktop->create_window(10 * i, 10, 40, 30, 0x102030u * unsigned(i % 7), "w" + std::to_string(i)));
    auto listing = list_sources();
    EXPECT_NE(listing.log.find("窗口 60 个, 显示器 1 个"), std::string::npos) << listing.log;
    ASSERT_EQ(listing.sources.size(), 51u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(listing.sources[std::size_t(i)]["id"], window_id(windows[std::size_t(59 - i)])) << i;
        EXPECT_EQ(listing.sources[std::size_t(i)]["name"], "w" + std::to_string(59 - i));
        EXPECT_TRUE(decode_thumbnail(listing.sources[std::size_t(i)])) << i;
    }
    EXPECT_EQ(listing.sources[50]["id"], "screen:1");
}

TEST(CaptureSources, WithoutADisplayTheAnswerIsAnEmptyList) {
    if (std::getenv("DISPLAY")) GTEST_SKIP() << "runs only without a display";
    auto listing = list_sources();
    EXPECT_EQ(listing.sources, JsonValue::array());
}

TEST(CaptureSourcesWithWindowManager, ListsClientsFrontToBackWithMinimizedOnesAndFrames) {
    VELKO_REQUIRE_DISPLAY(desktop);
    if (!desktop->has_window_manager()) GTEST_SKIP() << "needs a window manager (openbox)";
    auto back = desktop->create_window(100, 100, 300, 200, 0xC03030, "Back");
    auto front = desktop->create_window(200, 150, 300, 200, 0x3030C0, "Front");
    auto minimized = desktop->create_window(500, 500, 200, 100, 0x30C030, "Minimized");
    XIconifyWindow(desktop->display(), minimized, DefaultScreen(desktop->display()));
    XSync(desktop->display(), False);
    ASSERT_TRUE(velko::testing::wait_until([&] { return desktop->map_state(minimized) == IsUnmapped; }));

    auto opened = platform::DesktopCapture::open();
    ASSERT_TRUE(opened);
    auto& capture = **opened;
    // The window manager publishes its client list a moment after mapping.
    std::vector<std::int64_t> handles;
    ASSERT_TRUE(velko::testing::wait_until([&] {
        handles.clear();
        for (const auto& window : capture.list_windows()) handles.push_back(window.handle);
        return handles.size() == 3;
    }));
    EXPECT_EQ(handles[0], std::int64_t(minimized)) << "the minimized window was mapped last";
    EXPECT_EQ(handles[1], std::int64_t(front));
    EXPECT_EQ(handles[2], std::int64_t(back));

    // The rectangle holds the frame: it is larger than the client and starts above and left of it.
    auto rect = capture.window_rect(std::int64_t(back));
    ASSERT_TRUE(rect);
    EXPECT_GT(rect->height, 200);
    EXPECT_GE(rect->width, 300);
    auto grabbed = capture.capture_window(std::int64_t(back));
    ASSERT_TRUE(grabbed);
    EXPECT_EQ(grabbed->width, std::uint32_t(rect->width));
    EXPECT_EQ(grabbed->height, std::uint32_t(rect->height));
    // Bottom-left inside the client area, beside the front window.
    const std::uint8_t* p = &grabbed->pixels[(std::size_t(grabbed->height - 20) * grabbed->width + 20) * 4];
    EXPECT_TRUE(close_colour(std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0], 0xC03030));

    // Bringing the back window forward makes it the first in the list.
    capture.bring_to_front(std::int64_t(back));
    EXPECT_TRUE(velko::testing::wait_until([&] {
        auto windows = capture.list_windows();
        return !windows.empty() && windows[0].handle == std::int64_t(back);
    }));
}

}  // namespace
}  // namespace velko
