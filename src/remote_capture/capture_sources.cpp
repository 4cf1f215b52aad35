#include "remote_capture/capture_sources.h"

#include "lib/log.h"
#include "lib/text.h"
#include "remote_capture/jpeg_encoder.h"

namespace velko {

std::optional<std::string> listed_title(const std::u16string& title) {
    if (title.empty()) return std::nullopt;
    std::string decoded = utf16_to_utf8(title);
    std::string trimmed(trim_unicode_space(decoded));
    if (trimmed.empty() || trimmed == "Program Manager") return std::nullopt;
    return trimmed;
}

std::string thumbnail_url(const std::optional<platform::GrabbedImage>& grabbed) {
    if (!grabbed) return "";
    auto text = encode_thumbnail(grabbed->pixels, grabbed->width, grabbed->height, thumbnail_max_width);
    return text ? "data:image/jpeg;base64," + *text : "";
}

JsonValue window_source(std::int64_t handle, const std::string& title, const std::string& thumbnail) {
    return {{"displayId", ""},
            {"id", "window:" + std::to_string(handle)},
            {"isScreen", false},
            {"name", title},
            {"thumbnail", thumbnail}};
}

JsonValue screen_source(std::uint32_t number, const std::string& thumbnail) {
    return {{"displayId", std::to_string(number)},
            {"id", "screen:" + std::to_string(number)},
            {"isScreen", true},
            {"name", "屏幕" + std::to_string(number)},
            {"thumbnail", thumbnail}};
}

Result<JsonValue> enumerate_capture_sources() {
    auto opened = platform::DesktopCapture::open();
    if (!opened) return opened.failure();
    platform::DesktopCapture& desktop = **opened;

    std::vector<std::pair<std::int64_t, std::string>> windows;
    for (const auto& window : desktop.list_windows())
        if (auto title = listed_title(window.title)) windows.emplace_back(window.handle, std::move(*title));
    auto monitors = desktop.list_monitors();

    log_stdout(format("[远程控制] 枚举捕获源: 窗口 {} 个, 显示器 {} 个", windows.size(), monitors.size()));
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const auto& m = monitors[i];
        log_stdout(format("[远程控制] 显示器: screen:{} {} @ ({},{}) {}x{}", i + 1, m.device_name, m.left, m.top,
                          m.width, m.height));
    }

    JsonValue sources = JsonValue::array();
    if (windows.size() > max_window_sources) windows.resize(max_window_sources);
    std::vector<std::int64_t> handles;
    for (const auto& window : windows) handles.push_back(window.first);
    desktop.prepare_windows(handles);
    for (const auto& [handle, title] : windows)
        sources.push_back(window_source(handle, title, thumbnail_url(desktop.capture_window(handle))));
    // Every screen source shows the primary monitor, grabbed once per entry.
    for (std::size_t i = 0; i < monitors.size(); ++i)
        sources.push_back(screen_source(static_cast<std::uint32_t>(i + 1), thumbnail_url(desktop.capture_primary_screen())));
    return sources;
}

}  // namespace velko
