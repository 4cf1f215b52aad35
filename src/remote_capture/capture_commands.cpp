#include "lib/command_lists.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/runtime.h"
#include "remote_capture/capture_sources.h"
#include "remote_capture/capture_state.h"

namespace velko {

namespace {

void get_desktop_sources(CommandCall& call) {
    platform::Runtime::instance().spawn_blocking([responder = call.responder()] {
        JsonValue sources = JsonValue::array();
        try {
            auto listed = enumerate_capture_sources();
            if (listed)
                sources = std::move(*listed);
            else
                log_stderr(format("[远程控制] 枚举捕获源失败: {}", listed.error()));
        } catch (...) {
            sources = JsonValue::array();  // a failure of the whole listing answers an empty list
        }
        responder.answer(std::move(sources));
    });
}

void start_window_capture(CommandCall& call) {
    auto window_id = call.text("windowId");
    if (!window_id) return;
    auto fps = call.optional_u32("fps");
    if (!fps) return;
    auto state = call.state<CaptureState>("state");
    if (!state) return;
    start_capture(state, call.shell(), *window_id, *fps, call.window_label());
    call.answer(nullptr);
}

void stop_window_capture(CommandCall& call) {
    auto state = call.state<CaptureState>("state");
    if (!state) return;
    stop_capture(*state);
    call.answer(nullptr);
}

constexpr CommandEntry entries[] = {
    {"get_desktop_sources", get_desktop_sources},
    {"start_window_capture", start_window_capture},
    {"stop_window_capture", stop_window_capture},
};

}  // namespace

std::span<const CommandEntry> capture_commands() { return entries; }

}  // namespace velko
