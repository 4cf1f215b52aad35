// Child processes: exit codes, signals, concurrent waiting and terminating, piped output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "platform/process.h"

namespace velko::platform {
namespace {

std::shared_ptr<ChildProcess> shell_child(const std::string& script) {
    auto child = ChildProcess::spawn({"/bin/sh", {"-c", script}, {}});
    EXPECT_TRUE(child) << (child ? "" : child.error());
    return child ? *child : nullptr;
}

std::string read_all(ChildPipe& pipe) {
    std::string text;
    char buffer[256];
    for (;;) {
        auto count = pipe.read(buffer);
        if (!count || *count == 0) return text;
        text.append(buffer, *count);
    }
}

TEST(ChildProcess, ExitCodesAndSignals) {
    struct Case {
        const char* script;
        std::optional<std::int32_t> code;
    };
    for (auto c : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"exit 255", 255}, Case{"kill -9 $$", std::nullopt},
                   Case{"kill -TERM $$", std::nullopt}}) {
        auto child = shell_child(c.script);
        ASSERT_TRUE(child);
        auto status = child->wait();
        ASSERT_TRUE(status) << c.script;
        EXPECT_EQ(status->code, c.code) << c.script;
        // The end is remembered for every later look.
        auto again = child->try_wait();
        ASSERT_TRUE(again && *again);
        EXPECT_EQ((*again)->code, c.code);
    }
}

TEST(ChildProcess, MissingProgramFailsWithTheSystemText) {
    auto child = ChildProcess::spawn({"/nonexistent/program", {}, {}});
    ASSERT_FALSE(child);
    EXPECT_NE(child.error().find("No such file or directory"), std::string::npos) << child.error();
}

TEST(ChildProcess, WaitCheckAndTerminateFromSeveralThreads) {
    auto child = shell_child("sleep 30");
    ASSERT_TRUE(child);
    auto running = child->try_wait();
    ASSERT_TRUE(running);
    EXPECT_FALSE(*running);
    std::optional<ExitStatus> seen_by_waiter;
    std::thread waiter([&] {
        auto status = child->wait();
        if (status) seen_by_waiter = *status;
    });
    std::atomic<bool> stop{false};
    std::thread checker([&] {
        while (!stop) (void)child->try_wait();
    });
    ASSERT_TRUE(child->terminate());
    waiter.join();
    stop = true;
    checker.join();
    ASSERT_TRUE(seen_by_waiter);
    EXPECT_EQ(seen_by_waiter->code, std::nullopt);
    // Terminating a child that has ended touches nothing.
    EXPECT_TRUE(child->terminate());
}

TEST(ChildProcess, OutputIsPipedAndEnvironmentExtended) {
    auto child = ChildProcess::spawn(
        {"/bin/sh", {"-c", "echo out:$VELKO_PROBE; echo err >&2"}, {{"VELKO_PROBE", "yes"}}});
    ASSERT_TRUE(child);
    auto out = (*child)->take_stdout();
    auto err = (*child)->take_stderr();
    ASSERT_TRUE(out && err);
    EXPECT_EQ(read_all(*out), "out:yes\n");
    EXPECT_EQ(read_all(*err), "err\n");
    EXPECT_TRUE((*child)->wait());
    EXPECT_FALSE((*child)->take_stdout());
}

}  // namespace
}  // namespace velko::platform

namespace velko::platform {
namespace {

bool process_gone(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    if (!stat) return true;
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto state = text.find(") ");
    return state != std::string::npos && (text[state + 2] == 'Z' || text[state + 2] == 'X');
}

TEST(ChildProcessDeathTest, ChildrenEndWhenTheHostExits) {
    std::string pid_file = ::testing::TempDir() + "/velko-child-pid";
    std::remove(pid_file.c_str());
    EXPECT_EXIT(
        {
            auto child = ChildProcess::spawn({"/bin/sh", {"-c", "echo $$ > " + pid_file + "; exec sleep 60"}, {}});
            if (!child) std::exit(2);
            for (int i = 0; i < 1000 && std::ifstream(pid_file).peek() == EOF; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::string pid;
    std::ifstream(pid_file) >> pid;
    ASSERT_FALSE(pid.empty());
    bool gone = false;
    for (int i = 0; i < 1000 && !gone; ++i) {
        gone = process_gone(pid);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << pid;
}

}  // namespace
}  // namespace velko::platform
