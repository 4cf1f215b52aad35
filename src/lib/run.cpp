#include "lib/run.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "lib/app_config.h"
#include "lib/dispatcher.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "windows/ending_work.h"
#include "windows/setup.h"
#include "ws_server/app_exit.h"

namespace velko {

namespace {

// Four times the default thread stack: building the configuration value is deeply recursive.
constexpr std::size_t config_stack_bytes = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& text, int code) {
    log_stderr(text);
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace

bool invoke_handler(const ShellHandle& shell, Invocation call) { return dispatch_command(shell, std::move(call)); }

void run() { run_with_config(build_app_config); }

void run_with_config(const std::function<platform::AppConfig()>& make_config) {
    platform::fail_writes_past_size_limit();
    platform::ShellBuilder builder;
    builder.service(platform::ShellService::os_facts)
        .service(platform::ShellService::opener)
        .service(platform::ShellService::dialogs)
        .service(platform::ShellService::http_client)
        .service(platform::ShellService::updater);
    builder.invoke_handler = invoke_handler;
    builder.setup = setup_app;

    std::optional<platform::AppConfig> config;
    auto thread = platform::spawn_thread_with_stack("create config", config_stack_bytes,
                                                    [&config, &make_config] { config = make_config(); });
    if (!thread) fatal("unable to create thread with 8MiB stack", EXIT_FAILURE);
    if (auto joined = (*thread)->join(); !joined || !config)
        fatal(format("the configuration failed fatally during its creation: {}",
                     joined ? std::string("no value") : one_line(joined.error())),
              config_failure_exit_code);

    auto shell = platform::build_shell(std::move(builder), std::move(*config));
    if (!shell) {
        // Standard error first: the box waits for the user.
        log_stderr(format("error while building the application: {}", one_line(shell.error())));
        std::fflush(nullptr);
        platform::show_start_failure(shell.error());
        std::_Exit(EXIT_FAILURE);
    }

    platform::run_shell(*shell, [](const ShellHandle& handle, platform::RunEvent event) {
        on_app_exit(handle, event);
        if (event == platform::RunEvent::final_exit) end_ending_work_at_exit(handle);
    });
}

}  // namespace velko
