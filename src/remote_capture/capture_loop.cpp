#include <exception>

#include "lib/log.h"
#include "lib/text.h"
#include "platform/capture.h"
#include "remote_capture/capture_state.h"
#include "remote_capture/jpeg_encoder.h"
#include "remote_capture/window_handle.h"

namespace velko {

namespace {

constexpr std::int32_t frame_max_width = 1920;

struct CaptureRun {
    ShellHandle shell;
    std::string window_id;
    CaptureTarget target;
    std::chrono::milliseconds interval;
    std::shared_ptr<CaptureRunFlag> running;
};

// Each attempt starts afresh; only the desktop connection is kept, since connecting per frame would cost
// more than the grab.
std::optional<std::string> grab_frame(const CaptureTarget& target, std::unique_ptr<platform::DesktopCapture>& desktop) {
    if (target.kind == CaptureTarget::Kind::window && target.handle == 0) return std::nullopt;
    if (!desktop) {
        auto opened = platform::DesktopCapture::open();
        if (!opened) return std::nullopt;
        desktop = std::move(opened).value();
    }
    auto grabbed = target.kind == CaptureTarget::Kind::screen ? desktop->capture_primary_screen()
                                                              : desktop->capture_window(target.handle);
    if (!grabbed) return std::nullopt;
    return encode_thumbnail(grabbed->pixels, grabbed->width, grabbed->height, frame_max_width);
}

void capture_loop(const CaptureRun& run) {
    std::unique_ptr<platform::DesktopCapture> desktop;
    bool last_succeeded = true;
    while (run.running->is_set()) {
        auto frame = grab_frame(run.target, desktop);
        run.running->note_attempt();
        if (!frame) {
            if (last_succeeded) log_stdout(format("[远程控制] 窗口捕获失败（窗口不可见/句柄失效）: {}", run.window_id));
            last_succeeded = false;
        } else {
            JsonValue payload = {{"frame", std::move(*frame)}, {"height", 0}, {"width", 0}, {"window_id", run.window_id}};
            (void)run.shell->emit("window-capture-frame", payload);
            if (!last_succeeded) log_stdout(format("[远程控制] 窗口捕获恢复: {}", run.window_id));
            last_succeeded = true;
        }
        if (!run.running->pause(run.interval)) break;
    }
}

}  // namespace

void CaptureRunFlag::clear() {
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_cleared.notify_all();
}

bool CaptureRunFlag::is_set() {
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool CaptureRunFlag::pause(std::chrono::milliseconds interval) {
    std::unique_lock lock(m_mutex);
    m_cleared.wait_for(lock, interval, [this] { return !m_running; });
    return m_running;
}

CaptureTarget parse_capture_target(const std::string& window_id) {
    auto colon = window_id.find(':');
    std::string_view kind = colon == std::string::npos ? std::string_view("window") : std::string_view(window_id).substr(0, colon);
    std::string_view rest = colon == std::string::npos ? std::string_view(window_id) : std::string_view(window_id).substr(colon + 1);
    if (kind == "screen") return {CaptureTarget::Kind::screen, 0};
    return {CaptureTarget::Kind::window, parse_handle_number(rest).value_or(0)};
}

FramePace frame_pace(std::optional<std::uint32_t> fps) {
    std::uint32_t rate = fps.value_or(15);
    if (rate == 0) rate = 1;
    if (rate > 30) rate = 30;
    return {rate, std::chrono::milliseconds(1000 / rate)};
}

void stop_capture(CaptureState& state) {
    std::lock_guard lock(state.mutex);
    state.running->clear();
    if (auto thread = std::exchange(state.thread, std::nullopt); thread && thread->joinable()) thread->join();
    log_stdout("[远程控制] 窗口捕获已停止");
}

void start_capture(CaptureState& state, const ShellHandle& shell, const std::string& window_id,
                   std::optional<std::uint32_t> fps) {
    stop_capture(state);
    FramePace pace = frame_pace(fps);
    CaptureTarget target = parse_capture_target(window_id);
    log_stdout(format("[远程控制] 启动窗口捕获: {} @ {}fps", window_id, pace.rate));

    std::lock_guard lock(state.mutex);
    auto flag = std::make_shared<CaptureRunFlag>(true);
    CaptureRun run{shell, window_id, target, pace.interval, flag};
    state.thread.emplace([run = std::move(run)] {
        // A failure inside one run must not take the process with it; the run simply ends.
        try {
            capture_loop(run);
        } catch (...) {
        }
    });
    state.running = std::move(flag);
}

}  // namespace velko
