// A window request as the pages and the update check send it with "request-create-window".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace velko {

struct WindowArgs {
    std::string name;
    std::optional<std::string> url;
    std::optional<std::string> title;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<bool> resizable;
    std::optional<bool> maximizable;
    std::optional<bool> minimizable;
    std::optional<bool> fullscreen;
    std::optional<bool> transparent;
    std::optional<bool> maximized;
    std::optional<bool> always_on_top;
    std::optional<std::string> background_color;
    std::optional<std::string> route;
    std::optional<std::string> parent_window_name;
    // Read so that a mistyped value fails the request; windows are never modal.
    std::optional<bool> modal;
};

// Reads the payload text strictly: keys are case-sensitive, a known key given twice fails, null counts
// as absent, unknown keys are ignored. The failure text is the reader's message.
Result<WindowArgs> read_window_args(std::string_view payload);

}  // namespace velko
