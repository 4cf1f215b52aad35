#include <gtest/gtest.h>

#include "support/capture_logs.h"
#include "support/fake_shell.h"
#include "windows/desktop_notifications.h"

namespace velko {
namespace {

using testing::capture_logs;
using testing::FakeShell;

std::shared_ptr<FakeShell> shell_with_main(bool visible) {
    auto shell = std::make_shared<FakeShell>();
    platform::WindowOptions options;
    options.label = "main";
    options.visible = visible;
    (void)shell->build_window(options);
    return shell;
}

TEST(DesktopNotifications, WhileTheMainWindowIsHiddenAPageMessageReachesTheDesktop) {
    struct Case {
        const char* payload;
        const char* title;
        const char* body;
        platform::NotificationUrgency urgency;
    } cases[] = {
        {R"({"body":"直播流拉流失败","level":"error","title":"直播"})", "直播", "直播流拉流失败",
         platform::NotificationUrgency::critical},
        {R"({"body":"NAT <b>strict</b>","level":"warning"})", "Velko Sports", "NAT <b>strict</b>",
         platform::NotificationUrgency::normal},
        {R"({"body":"x","title":7,"level":[]})", "Velko Sports", "x", platform::NotificationUrgency::normal},
    };
    for (const Case& c : cases) {
        auto shell = shell_with_main(false);
        auto logs = capture_logs([&] { on_desktop_notification(shell, c.payload); });
        auto shown = shell->notifications();
        ASSERT_EQ(shown.size(), 1u) << c.payload;
        EXPECT_EQ(shown[0].title, c.title);
        // The shell's backend escapes markup; the record carries the text as the page gave it.
        EXPECT_EQ(shown[0].body, c.body);
        EXPECT_EQ(shown[0].urgency, c.urgency) << c.payload;
        EXPECT_EQ(logs.out, std::string("[通知] 主窗口隐藏，桌面通知: ") + c.body + "\n");
    }
}

TEST(DesktopNotifications, APageThatNamesItsWindowIsToldByThatWindowsVisibility) {
    struct Case {
        bool main_visible;
        bool tool_visible;
        const char* payload;
        bool shown;
    } cases[] = {
        // A tool window in sight while the main window is hidden shows its own toast.
        {false, true, R"({"body":"x","window":"games"})", false},
        {true, false, R"({"body":"x","window":"games"})", true},
        {false, true, R"({"body":"x","window":"main"})", true},
        {true, false, R"({"body":"x","window":""})", false},
        // A window that does not exist is not known to be hidden.
        {false, false, R"({"body":"x","window":"nowhere"})", false},
    };
    for (const Case& c : cases) {
        auto shell = shell_with_main(c.main_visible);
        platform::WindowOptions options;
        options.label = "games";
        options.visible = c.tool_visible;
        (void)shell->build_window(options);
        auto logs = capture_logs([&] { on_desktop_notification(shell, c.payload); });
        EXPECT_EQ(shell->notifications().size(), c.shown ? 1u : 0u) << c.payload;
    }
    auto shell = shell_with_main(true);
    platform::WindowOptions options;
    options.label = "games";
    options.visible = false;
    (void)shell->build_window(options);
    auto logs = capture_logs([&] { on_desktop_notification(shell, R"({"body":"赛事创建成功","window":"games"})"); });
    EXPECT_EQ(logs.out, "[通知] 窗口 games 隐藏，桌面通知: 赛事创建成功\n");
}

TEST(DesktopNotifications, TheLogKeepsOneLinePerMessage) {
    auto shell = shell_with_main(false);
    auto logs = capture_logs([&] { on_desktop_notification(shell, R"({"body":"断开\r\n[系统] 账户已注销\n"})"); });
    ASSERT_EQ(shell->notifications().size(), 1u);
    // The desktop shows the text as the page gave it; only the log escapes its breaks.
    EXPECT_EQ(shell->notifications()[0].body, "断开\r\n[系统] 账户已注销\n");
    EXPECT_EQ(logs.out, "[通知] 主窗口隐藏，桌面通知: 断开\\r\\n[系统] 账户已注销\\n\n");
}

TEST(DesktopNotifications, NothingReachesTheDesktopWhenTheUserSeesThePageOrTheMessageIsUnusable) {
    struct Case {
        bool main_visible;
        const char* payload;
    } cases[] = {
        {true, R"({"body":"直播流拉流失败","level":"error"})"},
        {false, R"({"body":"","level":"error"})"},
        {false, R"({"body":5})"},
        {false, R"({"level":"error"})"},
        {false, R"(["body"])"},
        {false, "not json"},
        {false, "null"},
    };
    for (const Case& c : cases) {
        auto shell = shell_with_main(c.main_visible);
        on_desktop_notification(shell, c.payload);
        EXPECT_TRUE(shell->notifications().empty()) << c.payload;
    }
    // Without a main window there is nothing to be hidden behind.
    auto bare = std::make_shared<FakeShell>();
    on_desktop_notification(bare, R"({"body":"x"})");
    EXPECT_TRUE(bare->notifications().empty());
}

TEST(DesktopNotifications, ALongMessageIsCutAtACharacterBoundary) {
    auto shell = shell_with_main(false);
    std::string body;
    for (int i = 0; i < 400; ++i) body += "流";  // three bytes each
    on_desktop_notification(shell, R"({"body":")" + body + R"("})");
    auto shown = shell->notifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].body, body.substr(0, 999));
}

}  // namespace
}  // namespace velko
