// Building the application shell and running its loop. The core assembles a builder (services, the
// page-command handler, the setup hook), builds the shell from it and a configuration value, and hands the
// loop its run-event callback. Backend: platform/qt.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/dispatcher.h"
#include "lib/page_server.h"
#include "lib/result.h"
#include "platform/shell.h"

namespace velko::platform {

// The shell services the pages may use besides the application's own commands; a service's own page
// commands are available only when it was registered.
enum class ShellService { os_facts, opener, dialogs, http_client, updater };

// Handed every page command on the UI thread; true when it took the call (and answers it exactly once),
// false when the name is unknown, and the shell then fails the call itself.
using InvokeHandler = std::function<bool(const ShellHandle& shell, Invocation call)>;
using SetupHook = std::function<Result<void>(const ShellHandle& shell)>;
using RunEventCallback = std::function<void(const ShellHandle& shell, RunEvent event)>;

struct ShellBuilder {
    std::vector<ShellService> services;  // in registration order
    InvokeHandler invoke_handler;
    SetupHook setup;

    ShellBuilder& service(ShellService kind) {
        services.push_back(kind);
        return *this;
    }
};

// Everything the shell takes from the build-time configuration.
struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    // The application's own origin: answers one request path from the embedded asset table.
    std::function<PageResponse(std::string_view path)> serve_page;
    // The build's settings the pages read before their first script runs (a JSON object text).
    std::string page_config_json = "{}";
};

// Creates the toolkit's application object, the page schemes and the shared web profile.
Result<ShellHandle> build_shell(ShellBuilder builder, AppConfig config);

// Shows why the application cannot start in a message box and waits for the user to close it, so that a
// start from the desktop's menu, where nobody reads standard error, does not end without a word. Does
// nothing where the toolkit's application object was never made (no screen to show it on).
void show_start_failure(const std::string& reason);

// Enters the run loop: at the ready event runs the setup hook (a failure is fatal), then passes every run
// event to on_event; ends the process with the code given to exit_app. Never returns.
[[noreturn]] void run_shell(const ShellHandle& shell, RunEventCallback on_event);

}  // namespace velko::platform
