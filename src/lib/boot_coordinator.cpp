#include "lib/boot_coordinator.h"

#include <system_error>
#include <thread>

#include "lib/log.h"
#include "lib/text.h"

namespace velko {

namespace {

// Each listener swaps its own flag and then reads both, all sequentially consistent, so of two listeners
// running at once at least one sees both flags set.
void signal_received(const BootFlagsHandle& flags, std::atomic<bool>& own, const char* event) {
    log_stdout(format("[引导] 收到 {} 信号", event));
    own.exchange(true, std::memory_order_seq_cst);
    if (flags->main_rendered.load(std::memory_order_seq_cst) && flags->system_ready.load(std::memory_order_seq_cst)) {
        log_stdout("[引导] 两个信号均已就绪，发出 launch:transition");
        (void)flags->shell->emit("launch:transition", nullptr);
    }
}

}  // namespace

void on_main_rendered(const BootFlagsHandle& flags) { signal_received(flags, flags->main_rendered, "main:rendered"); }

void on_system_ready(const BootFlagsHandle& flags) { signal_received(flags, flags->system_ready, "system-ready"); }

void boot_fallback(const BootFlagsHandle& flags, std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay).count();
    if (!flags->main_rendered.load(std::memory_order_seq_cst) || !flags->system_ready.load(std::memory_order_seq_cst)) {
        log_stdout(format("[引导] 等待 {} 秒超时，兜底发出 launch:transition", seconds));
        (void)flags->shell->emit("launch:transition", nullptr);
        return;
    }
    // Both signals can arrive before the launch page listens, and then nobody hands over: a launch window
    // still open at this point gets the transition again (the page acts on the first it sees).
    if (flags->shell->window_exists("launch")) {
        log_stdout(format("[引导] {} 秒后启动窗口仍在，再次发出 launch:transition", seconds));
        (void)flags->shell->emit("launch:transition", nullptr);
    }
}

Result<BootFlagsHandle> start_boot_coordinator(const ShellHandle& shell, std::chrono::milliseconds delay) {
    auto flags = std::make_shared<BootFlags>(shell);
    auto system_ready = shell->listen("system-ready", [flags](const std::string&) { on_system_ready(flags); });
    if (!system_ready) return system_ready.failure();
    auto main_rendered = shell->listen("main:rendered", [flags](const std::string&) { on_main_rendered(flags); });
    if (!main_rendered) return main_rendered.failure();
    try {
        std::thread(boot_fallback, flags, delay).detach();
    } catch (const std::system_error&) {
        return fail("failed to spawn thread");
    }
    return flags;
}

}  // namespace velko
