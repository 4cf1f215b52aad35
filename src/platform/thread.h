// Threads that need more than std::thread offers: a chosen stack size and a name.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "lib/result.h"

namespace velko::platform {

class StackThread {
public:
    ~StackThread();
    // Waits for the thread; failure when its body ended abnormally (an escaping exception), with its text.
    Result<void> join();

    StackThread(const StackThread&) = delete;
    StackThread& operator=(const StackThread&) = delete;

    struct State;
    explicit StackThread(std::unique_ptr<State> state);

private:
    std::unique_ptr<State> m_state;
};

// Starts body on a thread with the given stack size and name (cut to what the system keeps); failure when
// the thread cannot be started.
Result<std::unique_ptr<StackThread>> spawn_thread_with_stack(const std::string& name, std::size_t stack_bytes,
                                                             std::function<void()> body);

}  // namespace velko::platform
