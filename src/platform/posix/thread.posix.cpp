#include "platform/thread.h"

#include <cstring>
#include <exception>

#include <pthread.h>

namespace velko::platform {

struct StackThread::State {
    pthread_t thread{};
    bool joined = false;
    std::function<void()> body;
    std::string name;
    std::string failure;  // set by the thread when its body threw
    bool failed = false;
};

StackThread::StackThread(std::unique_ptr<State> state) : m_state(std::move(state)) {}

StackThread::~StackThread() {
    if (m_state && !m_state->joined) (void)join();
}

Result<void> StackThread::join() {
    if (!m_state->joined) {
        pthread_join(m_state->thread, nullptr);
        m_state->joined = true;
    }
    if (m_state->failed) return fail(m_state->failure);
    return ok();
}

namespace {
void* thread_main(void* raw) {
    auto* state = static_cast<StackThread::State*>(raw);
    // Linux keeps 15 bytes of a thread's name.
    std::string name = state->name.substr(0, 15);
    pthread_setname_np(pthread_self(), name.c_str());
    try {
        state->body();
    } catch (const std::exception& error) {
        state->failed = true;
        state->failure = error.what();
    } catch (...) {
        state->failed = true;
        state->failure = "unknown failure";
    }
    return nullptr;
}
}  // namespace

Result<std::unique_ptr<StackThread>> spawn_thread_with_stack(const std::string& name, std::size_t stack_bytes,
                                                             std::function<void()> body) {
    auto state = std::make_unique<StackThread::State>();
    state->body = std::move(body);
    state->name = name;
    pthread_attr_t attributes;
    if (int error = pthread_attr_init(&attributes); error != 0) return fail(std::strerror(error));
    int error = pthread_attr_setstacksize(&attributes, stack_bytes);
    if (error == 0) error = pthread_create(&state->thread, &attributes, thread_main, state.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) return fail(std::strerror(error));
    return std::make_unique<StackThread>(std::move(state));
}

}  // namespace velko::platform
