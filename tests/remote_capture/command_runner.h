// Runs one page command through the dispatcher and waits for its answer, however late it comes.
#pragma once

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "lib/dispatcher.h"

namespace velko::testing {

inline std::optional<Result<JsonValue>> run_command(const ShellHandle& shell, const std::string& command,
                                                    const std::string& args_json,
                                                    std::chrono::seconds timeout = std::chrono::seconds(60)) {
    struct Slot {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Result<JsonValue>> answer;
    };
    auto slot = std::make_shared<Slot>();
    bool handled = dispatch_command(shell, Invocation{command, args_json, "main", [slot](Result<JsonValue> answer) {
                                                          std::lock_guard lock(slot->mutex);
                                                          slot->answer = std::move(answer);
                                                          slot->done.notify_all();
                                                      }});
    if (!handled) return Result<JsonValue>(fail(command_not_found_text(command)));
    std::unique_lock lock(slot->mutex);
    slot->done.wait_for(lock, timeout, [&] { return slot->answer.has_value(); });
    return slot->answer;
}

}  // namespace velko::testing

namespace velko::testing {

// Captures what the process writes to standard output until text() is asked for; a test that stops early
// gives standard output back, so its failure messages stay visible.
class StdoutCapture {
public:
    StdoutCapture() { ::testing::internal::CaptureStdout(); }
    ~StdoutCapture() {
        if (m_capturing) std::fputs(::testing::internal::GetCapturedStdout().c_str(), stderr);
    }
    std::string text() {
        m_capturing = false;
        return ::testing::internal::GetCapturedStdout();
    }

private:
    bool m_capturing = true;
};

}  // namespace velko::testing
