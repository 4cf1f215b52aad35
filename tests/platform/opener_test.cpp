// The POSIX opener against stub launchers put first on PATH (setenv is POSIX; this folder tests the
// platform layer).
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "lib/text.h"
#include "platform/opener.h"
#include "support/temp_folder.h"

namespace velko {
namespace {

namespace fs = std::filesystem;

// Standard error written to a file while the value lives, read back as it grows.
class StderrToFile {
public:
    explicit StderrToFile(const fs::path& file) : m_file(file) {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrToFile() {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    // What was written once it holds `text` (or all of it after a generous bound).
    std::string wait_for(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            std::ifstream in(m_file);
            std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (written.find(text) != std::string::npos || std::chrono::steady_clock::now() > deadline) return written;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;

private:
    fs::path m_file;
    int m_saved = -1;
};

class Opener : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "bin");
        const char* path = std::getenv("PATH");
        saved_path = path ? path : "";
        ::setenv("PATH", (root / "bin").c_str(), 1);
        ::setenv("STUB_LOG", (root / "args.txt").c_str(), 1);
        ::unsetenv("STUB_CODE");
    }
    void TearDown() override {
        ::setenv("PATH", saved_path.c_str(), 1);
    }

    // A launcher that writes its arguments, one a line, and exits with $STUB_CODE.
    void stub(const std::string& name, const std::string& extra = "") {
        fs::path file = root / "bin" / name;
        std::ofstream(file) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$STUB_LOG\"\n"
                            << extra << "exit ${STUB_CODE:-0}\n";
        fs::permissions(file, fs::perms::owner_all);
    }

    std::vector<std::string> recorded_args() {
        std::ifstream in(root / "args.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    velko::testing::TempFolder temp;
    fs::path root = temp.path();
    std::string saved_path;
};

TEST_F(Opener, OpensUrlsWithXdgOpenAsOneArgument) {
    stub("xdg-open");
    stub("gio");
    std::string url = "https://example.com/a?b=1&c=$(touch x);'\"";
    EXPECT_TRUE(platform::open_url(url).has_value());
    EXPECT_EQ(recorded_args(), std::vector<std::string>{url});
}

TEST_F(Opener, FallsBackToGioWhenXdgOpenIsMissing) {
    stub("gio");
    EXPECT_TRUE(platform::open_url("mailto:a@example.com").has_value());
    EXPECT_EQ(recorded_args(), (std::vector<std::string>{"open", "mailto:a@example.com"}));
}

TEST_F(Opener, ReportsAMissingLauncherAndAFailingOne) {
    auto missing = platform::open_url("https://example.com");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "no URI launcher found (xdg-open, gio)");

    stub("xdg-open");
    ::setenv("STUB_CODE", "3", 1);
    auto failed = platform::open_url("https://example.com");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "xdg-open exited with code 3");

    auto no_dbus = platform::reveal_folder(root);
    ASSERT_FALSE(no_dbus.has_value());
    EXPECT_EQ(no_dbus.error(), "dbus-send: No such file or directory");
}

TEST_F(Opener, RevealAsksTheFileManagerForTheFolderUri) {
    stub("dbus-send");
    fs::create_directories(root / "a,b c");
    EXPECT_TRUE(platform::reveal_folder(root / "a,b c").has_value());
    auto args = recorded_args();
    ASSERT_GE(args.size(), 2u);
    EXPECT_EQ(args[args.size() - 2], "array:string:file://" + root.string() + "/a%2Cb%20c");
    EXPECT_EQ(args.back(), "string:");
    EXPECT_NE(std::find(args.begin(), args.end(), "org.freedesktop.FileManager1.ShowItems"), args.end());
}

TEST_F(Opener, ExploreHandsTheFolderOnAsAnAbsoluteFileUri) {
    stub("xdg-open");
    fs::create_directories(root / "-folder");
    auto previous = fs::current_path();
    fs::current_path(root);
    auto explored = platform::explore_folder("-folder");
    fs::current_path(previous);
    EXPECT_TRUE(explored.has_value());
    EXPECT_EQ(recorded_args(), std::vector<std::string>{"file://" + root.string() + "/-folder"});
}

TEST_F(Opener, ALauncherStillRunningAfterItsWaitCountsAsOpened) {
    stub("xdg-open", "/bin/sleep 5\n");
    EXPECT_TRUE(platform::open_url("https://example.com", std::chrono::milliseconds(300)).has_value());
}

// xdg-open without a handler tries every way it knows before it gives up, which on a busy machine takes
// seconds: its failure within the wait is the answer, never a success taken from a launcher still running
// early on. The stub takes a moment the opener's polling sees it running for; the wait is only a bound.
TEST_F(Opener, ALauncherThatFailsLateIsAFailure) {
    struct Case {
        std::string script;  // what the stub does before it exits with STUB_CODE
        std::string code;
        std::string answer;  // empty: opened
    };
    for (const auto& c : std::vector<Case>{
             {"/bin/sleep 0.2\n", "4", "xdg-open exited with code 4"},
             {"/bin/sleep 0.2\n", "3", "xdg-open exited with code 3"},
             {"/bin/sleep 0.2\n", "0", ""},
             {"kill -TERM $$\n", "0", "xdg-open was ended by signal 15"},
         }) {
        stub("xdg-open", c.script);
        ::setenv("STUB_CODE", c.code.c_str(), 1);
        auto opened = platform::open_url("https://example.com", std::chrono::seconds(30));
        if (c.answer.empty()) {
            EXPECT_TRUE(opened.has_value()) << c.script << opened.error();
        } else {
            ASSERT_FALSE(opened.has_value()) << c.script;
            EXPECT_EQ(opened.error(), c.answer);
        }
    }
}

// A launcher that outlives its wait has found its handler and counts as opened; when it fails after all,
// one whole line on standard error says so. The stub holds on until the test has its answer, so the failure
// comes after the wait whatever the machine's load.
TEST_F(Opener, ALauncherThatFailsAfterItsWaitIsLogged) {
    stub("xdg-open", "while [ ! -e \"$STUB_GO\" ]; do /bin/sleep 0.02; done\n");
    ::setenv("STUB_CODE", "4", 1);
    ::setenv("STUB_GO", (root / "go").c_str(), 1);
    StderrToFile err(root / "stderr.txt");
    EXPECT_TRUE(platform::open_url("https://example.com", std::chrono::milliseconds(50)).has_value());
    std::ofstream(root / "go").put('\n');
    const std::string line = "[系统] 打开失败（启动器在等待之后结束）: xdg-open exited with code 4\n";
    EXPECT_EQ(err.wait_for(line), line);
}

// The launcher would get the text cut at its NUL and open another address than the one asked for.
TEST_F(Opener, AnArgumentHoldingANulIsRefusedBeforeAnyLaunch) {
    stub("xdg-open");
    auto opened = platform::open_url(std::string("https://example.com/a\0b", 23));
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), "xdg-open: an argument holds a NUL character");
    EXPECT_FALSE(fs::exists(root / "args.txt"));
}

}  // namespace
}  // namespace velko
