#include "windows/desktop_notifications.h"

#include "config/build_config.h"
#include "lib/json.h"
#include "lib/log.h"
#include "lib/text.h"

namespace velko {

namespace {

// Longer texts are cut at a character boundary: a notification is a glance, and the page keeps the whole.
constexpr std::size_t max_body_bytes = 1000;
constexpr std::size_t max_title_bytes = 200;

std::string text_field(const JsonValue& payload, const char* key) {
    auto found = payload.find(key);
    return found != payload.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

void on_desktop_notification(const ShellHandle& shell, const std::string& payload_text) {
    auto payload = parse_json(payload_text);
    if (!payload || !payload->is_object()) return;
    std::string body = text_field(*payload, "body");
    if (body.empty()) return;
    // Only where the user cannot see the page's own toast: the window the page names, the main window when
    // it names none (the one that hides during a broadcast).
    std::string window = text_field(*payload, "window");
    if (window.empty()) window = "main";
    auto visible = shell->window_is_visible(window);
    if (!visible || *visible) return;
    std::string title = text_field(*payload, "title");
    if (title.empty()) title = std::string(config::product_name);
    platform::DesktopNotification notification;
    notification.title = std::string(cut_utf8(title, max_title_bytes));
    notification.body = std::string(cut_utf8(body, max_body_bytes));
    notification.urgency =
        text_field(*payload, "level") == "error" ? platform::NotificationUrgency::critical : platform::NotificationUrgency::normal;
    // One line per message, whatever the text holds: a server's text must not write lines of its own.
    std::string body_line = one_line(cut_utf8(notification.body, 200));
    if (window == "main")
        log_stdout(format("[通知] 主窗口隐藏，桌面通知: {}", body_line));
    else
        log_stdout(format("[通知] 窗口 {} 隐藏，桌面通知: {}", one_line(cut_utf8(window, 60)), body_line));
    shell->notify_desktop(notification);
}

}  // namespace velko
