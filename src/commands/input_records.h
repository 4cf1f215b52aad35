// The argument records of the remote-input commands, read the way the pages' JSON reader expects: an
// object with every declared key exactly once (other keys ignored), or an array of the values in declared
// order. Failure texts name the key: "missing field `x_ratio`", "duplicate field `type`", "invalid type: ...".
#pragma once

#include <string>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"

namespace velko {

struct ClickWindowArgs {
    double x_ratio = 0, y_ratio = 0;
    std::string window_id;
    double window_ratio = 0;
    std::string type;
};

struct ClickScreenArgs {
    double x_ratio = 0, y_ratio = 0;
    std::string screen_id;
    std::string type;
};

// A scroll on the screen carries the source id under window_id and a window_ratio it does not use.
struct ScrollArgs {
    double x_ratio = 0, y_ratio = 0;
    std::string window_id;
    std::string direction;
    double distance = 0;
    double window_ratio = 0;
};

Result<ClickWindowArgs> read_click_window_args(const JsonValue& value, const std::vector<std::string>& duplicates);
Result<ClickScreenArgs> read_click_screen_args(const JsonValue& value, const std::vector<std::string>& duplicates);
Result<ScrollArgs> read_scroll_window_args(const JsonValue& value, const std::vector<std::string>& duplicates);
Result<ScrollArgs> read_scroll_screen_args(const JsonValue& value, const std::vector<std::string>& duplicates);

}  // namespace velko
