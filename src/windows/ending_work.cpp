#include "windows/ending_work.h"

#include <algorithm>

#include "lib/json.h"
#include "lib/log.h"
#include "lib/text.h"

namespace velko {

void on_ending_work(const ShellHandle& shell, const std::string& payload_text) {
    auto payload = parse_json(payload_text);
    if (!payload || !payload->is_object()) return;
    auto active = payload->find("active");
    if (active == payload->end() || !active->is_boolean()) return;
    if (!active->get<bool>()) {
        log_stdout("[系统] 页面的收尾工作结束");
        shell->release_exit();
        return;
    }
    auto limit = payload->find("limitMs");
    if (limit == payload->end() || !limit->is_number()) return;
    auto ms = std::clamp<double>(limit->get<double>(), 0, static_cast<double>(max_ending_work.count()));
    auto held = std::chrono::milliseconds(static_cast<std::int64_t>(ms));
    log_stdout(format("[系统] 页面的收尾工作开始，退出应用最多等待 {} 毫秒", held.count()));
    shell->hold_exit(held);
}

}  // namespace velko
