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

TEST(ShellPermissions, GrantsOnlyTheListedCommandsAndServiceCommandsWithTheirService) {
    const ShellService all[] = {ShellService::os_facts, ShellService::opener, ShellService::dialogs,
                                ShellService::http_client, ShellService::updater};
    for (auto command : {"event:listen", "event:unlisten", "event:emit", "app:version", "window:start_dragging",
                         "os:platform"})
        EXPECT_TRUE(shell_command_permitted(command, all)) << command;
    for (auto command : {"window:set_size", "event:listen ", "EVENT:EMIT", "", "fs:read"})
        EXPECT_FALSE(shell_command_permitted(command, all)) << command;
    EXPECT_FALSE(shell_command_permitted("os:platform", std::span<const ShellService>{}));
    EXPECT_TRUE(shell_command_permitted("event:emit", std::span<const ShellService>{}));
}

}  // namespace
}  // namespace velko::platform
