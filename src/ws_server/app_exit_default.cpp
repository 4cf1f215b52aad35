#include "ws_server/app_exit.h"

namespace velko {

// Stands in until the hub's final exit step is on this branch; the hub's own definition replaces it.
__attribute__((weak)) void on_app_exit(const ShellHandle&, platform::RunEvent) {}

}  // namespace velko
