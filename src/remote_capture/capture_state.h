// The window-capture state that setup registers (shell->manage_state(std::make_shared<CaptureState>())):
// the flag of the current capture run and its thread. At most one run exists; every start stops the run
// before it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/shell.h"

namespace velko {

// The running flag of one capture run. Clearing it also ends the run's pause between frames at once, so
// a stop waits for at most the frame in progress.
class CaptureRunFlag {
public:
    explicit CaptureRunFlag(bool running) : m_running(running) {}
    void clear();
    bool is_set();
    // Waits until the deadline or until the flag is cleared; answers whether the flag is still set.
    bool pause_until(std::chrono::steady_clock::time_point deadline);
    // Grab attempts made by the run so far, and pictures it encoded, for those who watch its pace.
    void note_attempt() { ++m_attempts; }
    std::uint64_t attempts() const { return m_attempts.load(); }
    void note_encoded() { ++m_encoded; }
    std::uint64_t encoded() const { return m_encoded.load(); }

private:
    std::atomic<std::uint64_t> m_attempts{0};
    std::atomic<std::uint64_t> m_encoded{0};
    std::mutex m_mutex;
    std::condition_variable m_cleared;
    bool m_running;
};

struct CaptureState {
    // Taken only by the capture commands and the owner's window events; the capture thread never takes it.
    std::mutex mutex;
    std::shared_ptr<CaptureRunFlag> running = std::make_shared<CaptureRunFlag>(false);
    std::optional<std::thread> thread;
    // The window whose page started the current run: a run ends with that page, so a reloaded or crashed
    // page's capture does not go on feeding its successor. Empty when no run exists or no window asked.
    std::string owner;
    // Windows whose events this state already follows (one handler per window's life).
    std::set<std::string> watched;
};

// What a run grabs: a window by handle (0 grabs nothing and counts as a failure) or the primary screen.
struct CaptureTarget {
    enum class Kind { window, screen };
    Kind kind = Kind::window;
    std::int64_t handle = 0;
    bool operator==(const CaptureTarget&) const = default;
};

// "screen:..." is the screen; "window:<handle>", any other kind, or bare digits are a window.
CaptureTarget parse_capture_target(const std::string& window_id);

struct FramePace {
    std::uint32_t rate = 15;  // frames per second: 15 when not given, 1 for 0, at most 30
    std::chrono::milliseconds interval{66};
};
FramePace frame_pace(std::optional<std::uint32_t> fps);

// When the attempt after one that started at `started` begins: one interval after that start, so the work of
// an attempt does not stretch the interval; at once (`now`) when the attempt overran, and the schedule goes
// on from there rather than bursting to catch up.
std::chrono::steady_clock::time_point next_attempt_start(std::chrono::steady_clock::time_point started,
                                                         std::chrono::milliseconds interval,
                                                         std::chrono::steady_clock::time_point now);

// Clears the current run's flag, waits for its thread and writes the stop line, also when no run exists.
void stop_capture(CaptureState& state);
// Stops the current run, then starts a new one for window_id. owner_label names the calling window; the run
// stops when that window's page leaves or the window closes.
void start_capture(const std::shared_ptr<CaptureState>& state, const ShellHandle& shell, const std::string& window_id,
                   std::optional<std::uint32_t> fps, const std::string& owner_label);

}  // namespace velko
