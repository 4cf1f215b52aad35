#include <algorithm>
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

// A picture that has not changed is not encoded again; its last JPEG is sent again only this often, so a
// peer that joins or loses a frame still gets a picture of a still window.
constexpr auto unchanged_resend = std::chrono::seconds(1);

// What the loop keeps between attempts: the desktop connection (connecting per frame would cost more than
// the grab) and the last picture with its JPEG, so an unchanged picture costs a comparison, not an encoding.
struct LoopMemory {
    std::unique_ptr<platform::DesktopCapture> desktop;
    std::optional<platform::GrabbedImage> last_image;
    std::string last_frame;
    std::chrono::steady_clock::time_point last_sent{};
};

bool same_picture(const platform::GrabbedImage& a, const platform::GrabbedImage& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

enum class Attempt { failed, sent, unchanged };

Attempt attempt_frame(const CaptureRun& run, LoopMemory& memory) {
    if (run.target.kind == CaptureTarget::Kind::window && run.target.handle == 0) return Attempt::failed;
    if (!memory.desktop) {
        auto opened = platform::DesktopCapture::open();
        if (!opened) return Attempt::failed;
        memory.desktop = std::move(opened).value();
    }
    auto grabbed = run.target.kind == CaptureTarget::Kind::screen ? memory.desktop->capture_primary_screen()
                                                                  : memory.desktop->capture_window(run.target.handle);
    if (!grabbed) return Attempt::failed;
    const auto now = std::chrono::steady_clock::now();
    if (memory.last_image && same_picture(*grabbed, *memory.last_image)) {
        if (now - memory.last_sent < unchanged_resend) return Attempt::unchanged;
    } else {
        auto frame = encode_thumbnail(grabbed->pixels, grabbed->width, grabbed->height, frame_max_width);
        if (!frame) return Attempt::failed;
        memory.last_frame = std::move(*frame);
        memory.last_image = std::move(*grabbed);
        run.running->note_encoded();
    }
    JsonValue payload = {{"frame", memory.last_frame}, {"height", 0}, {"width", 0}, {"window_id", run.window_id}};
    (void)run.shell->emit("window-capture-frame", payload);
    memory.last_sent = now;
    return Attempt::sent;
}

void capture_loop(const CaptureRun& run) {
    LoopMemory memory;
    bool last_succeeded = true;
    while (run.running->is_set()) {
        const auto started = std::chrono::steady_clock::now();
        auto outcome = attempt_frame(run, memory);
        run.running->note_attempt();
        if (outcome == Attempt::failed) {
            if (last_succeeded)
                log_stdout(format("[远程控制] 窗口捕获失败（窗口不可见/句柄失效）: {}", logged_text(run.window_id)));
            last_succeeded = false;
            memory.last_image.reset();  // a window that comes back is encoded afresh
        } else {
            if (!last_succeeded) log_stdout(format("[远程控制] 窗口捕获恢复: {}", logged_text(run.window_id)));
            last_succeeded = true;
        }
        auto next = next_attempt_start(started, run.interval, std::chrono::steady_clock::now());
        if (!run.running->pause_until(next)) break;
    }
}

// Ends the current run; the caller holds the state's lock.
void stop_locked(CaptureState& state) {
    state.running->clear();
    if (auto thread = std::exchange(state.thread, std::nullopt); thread && thread->joinable()) thread->join();
    state.owner.clear();
    log_stdout("[远程控制] 窗口捕获已停止");
}

// The run belongs to the page that started it: when that page leaves (another document, a reload, a dead
// renderer) or its window closes, the run stops; a run another window started since goes on.
void watch_owner(const std::shared_ptr<CaptureState>& state, const ShellHandle& shell, const std::string& label) {
    if (label.empty() || !shell->window_exists(label)) return;
    {
        std::lock_guard lock(state->mutex);
        if (!state->watched.insert(label).second) return;
    }
    std::weak_ptr<CaptureState> weak = state;
    shell->on_window_event(label, [weak, label](platform::WindowEventKind kind) {
        if (kind != platform::WindowEventKind::page_left && kind != platform::WindowEventKind::destroyed) return;
        auto held = weak.lock();
        if (!held) return;
        std::lock_guard lock(held->mutex);
        // A window closed drops its handlers: a new window of that label is watched afresh.
        if (kind == platform::WindowEventKind::destroyed) held->watched.erase(label);
        if (held->thread && held->owner == label) stop_locked(*held);
    });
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

bool CaptureRunFlag::pause_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    m_cleared.wait_until(lock, deadline, [this] { return !m_running; });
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

std::chrono::steady_clock::time_point next_attempt_start(std::chrono::steady_clock::time_point started,
                                                         std::chrono::milliseconds interval,
                                                         std::chrono::steady_clock::time_point now) {
    return std::max(started + interval, now);
}

void stop_capture(CaptureState& state) {
    std::lock_guard lock(state.mutex);
    stop_locked(state);
}

void start_capture(const std::shared_ptr<CaptureState>& state, const ShellHandle& shell, const std::string& window_id,
                   std::optional<std::uint32_t> fps, const std::string& owner_label) {
    stop_capture(*state);
    FramePace pace = frame_pace(fps);
    CaptureTarget target = parse_capture_target(window_id);
    log_stdout(format("[远程控制] 启动窗口捕获: {} @ {}fps", logged_text(window_id), pace.rate));
    watch_owner(state, shell, owner_label);

    std::lock_guard lock(state->mutex);
    auto flag = std::make_shared<CaptureRunFlag>(true);
    CaptureRun run{shell, window_id, target, pace.interval, flag};
    state->thread.emplace([run = std::move(run)] {
        // A failure inside one run must not take the process with it; the run simply ends.
        try {
            capture_loop(run);
        } catch (...) {
        }
    });
    state->running = std::move(flag);
    state->owner = owner_label;
}

}  // namespace velko
