// The five update commands with a scripted updater in place of the real one.
#include <chrono>
#include <condition_variable>
#include <thread>

#include <gtest/gtest.h>

#include "support/capture_logs.h"
#include "support/fake_shell.h"
#include "support/page_call.h"
#include "ws_server/hub.h"
#include "updater/pending_update.h"
#include "updater/update_tasks.h"

namespace velko {
namespace {

using namespace std::chrono_literals;

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

struct Script {
    std::mutex mutex;
    std::condition_variable released;
    bool hold_download = false;
    int downloads = 0;
    std::vector<std::string> installs;  // the first bytes of each package handed to the installer
    Result<void> install_result = ok();
    // The installer program was there, the clean-up ran, and then the start failed.
    bool fail_after_clean_up = false;
    bool before_start_ran = false;
};

class ScriptedUpdater : public platform::Updater {
public:
    explicit ScriptedUpdater(std::shared_ptr<Script> script) : m_script(std::move(script)) {}
    Result<std::optional<platform::FoundUpdate>> check() override { return std::optional<platform::FoundUpdate>{}; }
    Result<std::vector<std::uint8_t>> download(const platform::FoundUpdate& update,
                                               const platform::ChunkCallback& on_chunk) override {
        std::unique_lock lock(m_script->mutex);
        ++m_script->downloads;
        m_script->released.wait(lock, [&] { return !m_script->hold_download; });
        on_chunk(4, 4);
        return std::vector<std::uint8_t>(update.version.begin(), update.version.end());
    }
    Result<void> install(const platform::FoundUpdate&, std::span<const std::uint8_t> bytes,
                         const std::function<void()>& before_start) override {
        std::lock_guard lock(m_script->mutex);
        m_script->installs.emplace_back(bytes.begin(), bytes.end());
        if (m_script->install_result || m_script->fail_after_clean_up) {
            before_start();
            m_script->before_start_ran = true;
        }
        return m_script->install_result;
    }

private:
    std::shared_ptr<Script> m_script;
};

struct UpdateCommands : ::testing::Test {
    std::shared_ptr<testing::FakeShell> shell = std::make_shared<testing::FakeShell>();
    std::shared_ptr<PendingUpdate> pending = std::make_shared<PendingUpdate>();
    std::shared_ptr<Script> script = std::make_shared<Script>();

    UpdateCommands() {
        shell->manage_state(pending);
        shell->manage_state(std::make_shared<platform::UpdaterService>(platform::UpdaterService{
            [script = script](const platform::UpdaterSettings&) -> Result<std::unique_ptr<platform::Updater>> {
                return std::unique_ptr<platform::Updater>(std::make_unique<ScriptedUpdater>(script));
            }}));
    }

    void set_pending(const std::string& version) {
        std::lock_guard lock(pending->update_mutex);
        pending->update = platform::FoundUpdate{version, std::nullopt, std::nullopt, "https://cdn/p.deb", "sig"};
    }
    void set_package(const std::string& version, const std::string& bytes) {
        std::lock_guard lock(pending->package_mutex);
        pending->package = StoredPackage{version, {bytes.begin(), bytes.end()}};
    }
    bool has_package() {
        std::lock_guard lock(pending->package_mutex);
        return pending->package.has_value();
    }

    // The installing call never answers: the process is ending.
    bool call_install_expecting_no_answer() {
        int answers = 0;
        bool handled = dispatch_command(shell, Invocation{"quit_and_install_update", "{}", "updater",
                                                          [&](Result<JsonValue>) { ++answers; }});
        return handled && answers == 0;
    }
};

TEST_F(UpdateCommands, WithNothingPendingTheInfoIsNullAndADownloadReportsNoUpdate) {
    EXPECT_EQ(*testing::page_call(shell, "get_new_version_info"), nullptr);
    auto logs = testing::capture_logs([&] { EXPECT_EQ(*testing::page_call(shell, "download_update"), nullptr); });
    EXPECT_EQ(logs.err, "[更新] download_update 时无待下载的 Update\n");
    auto errors = shell->events_named("update-download-error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].payload, "no-update");
}

TEST_F(UpdateCommands, CheckAndCancelLogTheirLineAndAnswerNull) {
    auto logs = testing::capture_logs([&] {
        EXPECT_EQ(*testing::page_call(shell, "check_for_update"), nullptr);
        EXPECT_EQ(*testing::page_call(shell, "cancel_download_update"), nullptr);
    });
    EXPECT_TRUE(logs.out.starts_with("[更新] 开始检查更新\n")) << logs.out;
    EXPECT_NE(logs.out.find("[更新] cancel-download-update（无实际取消能力，忽略）\n"), std::string::npos);
    ASSERT_TRUE(wait_until([&] { return !shell->events_named("update-check-complete").empty(); }));
    EXPECT_EQ(shell->events_named("update-check-complete")[0].payload, "update-not-available");
}

TEST_F(UpdateCommands, OnlyOneDownloadRunsAtATime) {
    set_pending("3.3.0");
    {
        std::lock_guard lock(script->mutex);
        script->hold_download = true;
    }
    testing::capture_logs([&] {
        EXPECT_EQ(*testing::page_call(shell, "download_update"), nullptr);
        ASSERT_TRUE(wait_until([&] {
            std::lock_guard lock(script->mutex);
            return script->downloads == 1;
        }));
        EXPECT_EQ(*testing::page_call(shell, "download_update"), nullptr);
        {
            std::lock_guard lock(script->mutex);
            script->hold_download = false;
        }
        script->released.notify_all();
        ASSERT_TRUE(wait_until([&] { return !pending->downloading.load(); }));
    });
    EXPECT_EQ(script->downloads, 1);
    EXPECT_EQ(shell->events_named("update-downloaded").size(), 1u);
    // A later download may start again.
    testing::capture_logs([&] {
        EXPECT_EQ(*testing::page_call(shell, "download_update"), nullptr);
        ASSERT_TRUE(wait_until([&] { return shell->events_named("update-downloaded").size() == 2; }));
    });
}

TEST_F(UpdateCommands, InstallMissingPiecesAnswersNullAndLogs) {
    struct Case {
        const char* what;
        std::optional<std::string> update;
        std::optional<std::string> package_version;
    } cases[] = {
        {"nothing", std::nullopt, std::nullopt},
        {"no bytes", "3.3.0", std::nullopt},
        {"no update", std::nullopt, "3.3.0"},
        // A check found a newer version during the download: the bytes belong to the older one.
        {"bytes of another version", "3.4.0", "3.3.0"},
    };
    for (const auto& c : cases) {
        {
            std::lock_guard lock(pending->update_mutex);
            pending->update.reset();
        }
        if (c.update) set_pending(*c.update);
        if (c.package_version) set_package(*c.package_version, "!<arch>\n");
        auto logs = testing::capture_logs([&] { EXPECT_EQ(*testing::page_call(shell, "quit_and_install_update"), nullptr); });
        EXPECT_EQ(logs.err, "[更新] quit_and_install_update 时缺少 Update 或安装包字节\n") << c.what;
        EXPECT_FALSE(has_package()) << c.what;
    }
    EXPECT_TRUE(script->installs.empty());
    EXPECT_FALSE(shell->exit_code);
}

TEST_F(UpdateCommands, AFailedInstallationKeepsTheBytesForAnotherTry) {
    set_pending("3.3.0");
    set_package("3.3.0", "PK-not-an-installer");
    script->install_result = fail("the package is neither an installer program nor an installer package");
    auto logs = testing::capture_logs([&] { EXPECT_EQ(*testing::page_call(shell, "quit_and_install_update"), nullptr); });
    EXPECT_EQ(logs.err, "[更新] 安装失败: the package is neither an installer program nor an installer package\n");
    EXPECT_TRUE(has_package());
    EXPECT_FALSE(script->before_start_ran);
    EXPECT_FALSE(shell->exit_code);

    script->install_result = ok();
    EXPECT_TRUE(call_install_expecting_no_answer());
    EXPECT_EQ(script->installs, (std::vector<std::string>{"PK-not-an-installer", "PK-not-an-installer"}));
}

TEST_F(UpdateCommands, AStartThatFailsAfterTheCleanUpGivesTheHubItsMediaServerBack) {
    auto hub = std::make_shared<WsHub>(shell);
    shell->manage_state(hub);
    set_pending("3.3.0");
    set_package("3.3.0", "!<arch>\ndebian-binary");
    script->install_result = fail("xdg-open exited with code 4");
    script->fail_after_clean_up = true;
    auto logs = testing::capture_logs([&] { EXPECT_EQ(*testing::page_call(shell, "quit_and_install_update"), nullptr); });
    EXPECT_NE(logs.err.find("[更新] 安装失败: xdg-open exited with code 4\n"), std::string::npos) << logs.err;
    EXPECT_TRUE(script->before_start_ran);
    // Not shutting down: the media server starts again (here its files are missing, which it reports) and a
    // later director_start keeps its console.
    EXPECT_FALSE(hub->shutting_down.load());
    EXPECT_NE(logs.err.find("velko-server.exe 或 elevate.exe 不存在"), std::string::npos) << logs.err;
    EXPECT_TRUE(has_package());
    EXPECT_FALSE(shell->exit_code);
}

TEST_F(UpdateCommands, AStartedInstallationCleansUpAndRequestsExitZero) {
    set_pending("3.3.0");
    set_package("3.3.0", "!<arch>\ndebian-binary");
    EXPECT_TRUE(call_install_expecting_no_answer());
    EXPECT_TRUE(script->before_start_ran);
    EXPECT_EQ(shell->exit_code, 0);
    EXPECT_FALSE(has_package());
    // The update stays pending.
    EXPECT_EQ((*testing::page_call(shell, "get_new_version_info"))["version"], "3.3.0");
}

TEST(DownloadPercent, IsWholeClampedAndZeroWithoutATotal) {
    struct Case {
        std::uint64_t downloaded;
        std::optional<std::uint64_t> total;
        int percent;
    } cases[] = {
        {0, 100, 0},     {1, 3, 33},       {2, 3, 66},     {999, 1000, 99}, {1000, 1000, 100},
        {5000, 1000, 100},  // a Content-Length smaller than the body
        {10, std::nullopt, 0}, {10, 0, 0},
        {std::uint64_t(1) << 40, std::uint64_t(1) << 41, 50},
    };
    for (const auto& c : cases) EXPECT_EQ(download_percent(c.downloaded, c.total), c.percent) << c.downloaded;
}

TEST(DownloadPercent, ProgressIsRaisedOnlyWhenTheWholePercentMovesAndTheFirstAlways) {
    DownloadProgress progress;
    std::vector<int> raised;
    for (std::size_t chunk : {1, 1, 1, 10, 10, 30, 47, 100})
        if (auto percent = progress.add(chunk, 100)) raised.push_back(*percent);
    EXPECT_EQ(raised, (std::vector<int>{1, 2, 3, 13, 23, 53, 100}));

    DownloadProgress unknown;
    raised.clear();
    for (int i = 0; i < 5; ++i)
        if (auto percent = unknown.add(100, std::nullopt)) raised.push_back(*percent);
    EXPECT_EQ(raised, std::vector<int>{0});
}

}  // namespace
}  // namespace velko
