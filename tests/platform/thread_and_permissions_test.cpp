#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/shell_permissions.h"
#include "platform/thread.h"

namespace velko::platform {
namespace {

// Touches most of an 8 MiB stack: the default stack of a plain thread could not hold it.
int deep(int depth) {
    volatile char frame[64 * 1024];
    frame[0] = static_cast<char>(depth);
    return depth == 0 ? frame[0] : deep(depth - 1) + frame[0];
}

TEST(StackThread, RunsTheBodyOnALargeStackAndJoins) {
    int result = -1;
    auto thread = spawn_thread_with_stack("create config", 8 * 1024 * 1024, [&] { result = deep(100); });
    ASSERT_TRUE(thread) << thread.error();
    EXPECT_TRUE((*thread)->join());
    EXPECT_NE(result, -1);
}

TEST(StackThread, AnEscapingExceptionIsReportedAtJoin) {
    auto thread = spawn_thread_with_stack("failing", 1024 * 1024, [] { throw std::runtime_error("broken config"); });
    ASSERT_TRUE(thread);
    auto joined = (*thread)->join();
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error(), "broken config");
}

TEST(StackThread, AnImpossibleStackSizeFailsToStart) {
    auto thread = spawn_thread_with_stack("huge", static_cast<std::size_t>(1) << 62, [] {});
    EXPECT_FALSE(thread);
}

TEST(ShellPermissions, FollowTheConfiguredTableAndTheRegisteredServices) {
    const ShellService all[] = {ShellService::os_facts, ShellService::opener, ShellService::dialogs,
                                ShellService::http_client, ShellService::updater};
    for (auto command : {"event.listen", "event.unlisten", "event.emit", "app.version", "window.start_dragging",
                         "os.platform", "updater.check"})
        EXPECT_TRUE(shell_command_permitted(command, all)) << command;
    for (auto command : {"window.set_size", "event.listen ", "EVENT.EMIT", "", "fs.read_file", "event:emit"})
        EXPECT_FALSE(shell_command_permitted(command, all)) << command;
    // A service's commands exist only when the service was registered.
    const ShellService none[] = {ShellService::dialogs};
    EXPECT_FALSE(shell_command_permitted("os.platform", none));
    EXPECT_FALSE(shell_command_permitted("updater.check", none));
    EXPECT_TRUE(shell_command_permitted("dialog.open", none));
    EXPECT_TRUE(shell_command_permitted("event.emit", none));
}

}  // namespace
}  // namespace velko::platform
