// The check and the download through the real updater (libcurl, libsodium) against a scripted loopback
// server, with the fake shell recording the events and the pending state.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/capture_logs.h"
#include "support/fake_shell.h"
#include "support/page_call.h"
#include "test_signer.h"
#include "update_test_server.h"
#include "updater/pending_update.h"
#include "updater/update_tasks.h"

namespace velko {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedReply;

constexpr const char* manifest_path = "/pcapp/releases/latest.json";
constexpr const char* window_request =
    R"({"height":500.0,"minHeight":440.0,"minWidth":400.0,"name":"updater","resizable":true,"route":"/updater","title":"发现新版本","width":440.0})";

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

struct UpdateFlow : ::testing::Test {
    testing::UpdateTestServer server;
    std::shared_ptr<testing::FakeShell> shell = std::make_shared<testing::FakeShell>();
    std::shared_ptr<PendingUpdate> pending = std::make_shared<PendingUpdate>();
    testing::SigningKey key = testing::SigningKey::test_key();
    std::string package = testing::debian_package(100000);
    platform::UpdaterSettings settings;

    UpdateFlow() {
        settings.endpoint = server.url(manifest_path);
        settings.public_key = key.public_key_setting();
        settings.current_version = "3.2.2";
        settings.target = "linux-x86_64";
        shell->manage_state(pending);
        // The real updater, pointed at the scripted server instead of the configured origin.
        shell->manage_state(std::make_shared<platform::UpdaterService>(platform::UpdaterService{
            [this](const platform::UpdaterSettings&) { return platform::default_updater_service().build(settings); }}));
    }

    std::string signature_for(const std::string& bytes) { return testing::b64(testing::sign_package(key, bytes).file_text()); }

    // extra comes after the default fields, so it may replace them (the last of a repeated key counts).
    void serve_manifest(const std::string& version, const std::string& extra = "", const std::string& url_path = "/p.deb") {
        server.route(manifest_path, {200,
                                     R"({"version":")" + version +
                                         R"(","notes":"修复\n新增","pub_date":"2026-12-16T08:30:00+08:00")" + extra +
                                         R"(,"platforms":{"linux-x86_64":{"url":")" +
                                         server.url(url_path) + R"(","signature":")" + signature_for(package) + "\"}}}",
                                     {{"Content-Type", "application/json"}}});
    }

    platform::FoundUpdate found(const std::string& version = "3.3.0", const std::string& path = "/p.deb") {
        return {version, std::nullopt, std::nullopt, server.url(path), signature_for(package)};
    }

    std::vector<std::string> payloads(const std::string& event) {
        std::vector<std::string> texts;
        for (const auto& e : shell->events_named(event)) texts.push_back(e.payload.dump());
        return texts;
    }

    std::vector<std::string> event_names() {
        std::vector<std::string> names;
        for (const auto& e : shell->events()) names.push_back(e.name);
        return names;
    }

    std::optional<StoredPackage> stored() {
        std::lock_guard lock(pending->package_mutex);
        return pending->package;
    }
};

TEST_F(UpdateFlow, ANewerVersionIsKeptAnnouncedAndOpensTheUpdateWindow) {
    serve_manifest("3.3.0");
    std::optional<std::string> pending_when_announced;
    (void)shell->listen("update-check-complete", [&](const std::string&) {
        std::lock_guard lock(pending->update_mutex);
        if (pending->update) pending_when_announced = pending->update->version;
    });
    auto logs = testing::capture_logs([&] { check_update_task(shell); });
    EXPECT_EQ(logs.out, "[更新] 发现新版本: 3.3.0\n");
    EXPECT_EQ(logs.err, "");
    EXPECT_EQ(event_names(), (std::vector<std::string>{"update-check-complete", "request-create-window"}));
    EXPECT_EQ(payloads("update-check-complete"), std::vector<std::string>{"\"update-available\""});
    EXPECT_EQ(payloads("request-create-window"), std::vector<std::string>{window_request});
    EXPECT_EQ(pending_when_announced, "3.3.0");
    EXPECT_EQ(testing::page_call(shell, "get_new_version_info")->dump(),
              R"({"releaseDate":"2026-12-16T08:30:00+08:00","releaseNotes":"修复\n新增","version":"3.3.0"})");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("GET /pcapp/releases/latest.json "), std::string::npos);
    EXPECT_EQ(requests[0].find("Accept-Encoding"), std::string::npos);
}

TEST_F(UpdateFlow, ChecksThatFindNothingOrFailLeaveThePendingUpdateAlone) {
    struct Case {
        const char* what;
        std::function<void()> serve;
        const char* outcome;
        const char* out;
        const char* err_start;
    } cases[] = {
        {"the running version", [&] { serve_manifest("3.2.2"); }, "update-not-available", "[更新] 当前已是最新版本\n", ""},
        {"an older version", [&] { serve_manifest("3.1.9"); }, "update-not-available", "[更新] 当前已是最新版本\n", ""},
        {"a date that is not RFC 3339", [&] { serve_manifest("3.4.0", R"(,"pub_date":"yesterday")"); }, "error", "",
         "[更新] 检查更新失败: the manifest's `pub_date` is not RFC 3339"},
        {"no url for this build",
         [&] { server.route(manifest_path, {200, R"({"version":"3.4.0","platforms":{"linux-x86_64":{"signature":"s"}}})"}); },
         "error", "", "[更新] 检查更新失败: the manifest has no `url` for platform `linux-x86_64`"},
        {"no version", [&] { server.route(manifest_path, {200, R"({"platforms":{}})"}); }, "error", "",
         "[更新] 检查更新失败: the manifest has no `version`"},
        {"a missing manifest", [&] { server.route(manifest_path, {404, "gone"}); }, "error", "",
         "[更新] 检查更新失败: Manifest request failed with status: 404"},
        // Replies are capped whether or not they announce their length.
        {"an oversized manifest", [&] { server.route(manifest_path, {200, std::string(2 << 20, ' ')}); }, "error", "",
         "[更新] 检查更新失败: the reply is larger than the 1048576 bytes allowed"},
        {"an oversized manifest without a length",
         [&] { server.route(manifest_path, {200, std::string(2 << 20, ' '), {}, false, 64 * 1024}); }, "error", "",
         "[更新] 检查更新失败: the reply is larger than the 1048576 bytes allowed"},
    };
    for (const auto& c : cases) {
        {
            std::lock_guard lock(pending->update_mutex);
            pending->update = found("3.3.0");
        }
        c.serve();
        auto before = shell->events().size();
        auto logs = testing::capture_logs([&] { check_update_task(shell); });
        auto events = shell->events();
        ASSERT_EQ(events.size(), before + 1) << c.what;
        EXPECT_EQ(events.back().name, "update-check-complete") << c.what;
        EXPECT_EQ(events.back().payload, c.outcome) << c.what;
        EXPECT_EQ(logs.out, c.out) << c.what;
        // A check that finds nothing writes nothing to the error log; a failed one starts with its text.
        if (std::string_view(c.err_start).empty())
            EXPECT_EQ(logs.err, "") << c.what;
        else
            EXPECT_TRUE(logs.err.starts_with(c.err_start)) << c.what << ": " << logs.err;
        std::lock_guard lock(pending->update_mutex);
        EXPECT_EQ(pending->update->version, "3.3.0") << c.what;
    }
}

TEST_F(UpdateFlow, TwoFindsInARowKeepTheSecondAndAskForTheWindowTwice) {
    serve_manifest("3.3.0");
    testing::capture_logs([&] { check_update_task(shell); });
    serve_manifest("3.4.0-beta.2");
    testing::capture_logs([&] { check_update_task(shell); });
    EXPECT_EQ(payloads("request-create-window"), (std::vector<std::string>{window_request, window_request}));
    EXPECT_EQ((*testing::page_call(shell, "get_new_version_info"))["version"], "3.4.0-beta.2");
}

TEST_F(UpdateFlow, AnUpdaterThatCannotBeBuiltReportsAnError) {
    settings.endpoint = "ftp://updates.example.com/latest.json";
    auto logs = testing::capture_logs([&] { check_update_task(shell); });
    EXPECT_TRUE(logs.err.starts_with("[更新] 构建 updater 失败: ")) << logs.err;
    EXPECT_EQ(payloads("update-check-complete"), std::vector<std::string>{"\"error\""});
    EXPECT_TRUE(payloads("request-create-window").empty());
}

TEST_F(UpdateFlow, PlainHttpIsRefusedOffTheLoopbackHostAlsoAfterARedirect) {
    server.route(manifest_path, {302, "", {{"Location", "http://updates.example.com/latest.json"}}});
    auto logs = testing::capture_logs([&] { check_update_task(shell); });
    EXPECT_NE(logs.err.find("refused to fetch http://updates.example.com/latest.json"), std::string::npos) << logs.err;
    EXPECT_EQ(payloads("update-check-complete"), std::vector<std::string>{"\"error\""});
}

TEST_F(UpdateFlow, ARedirectWithinTheRuleIsFollowed) {
    serve_manifest("3.3.0");
    server.route("/moved.deb", {301, "", {{"Location", "/p.deb"}}});
    server.route("/p.deb", {200, package});
    testing::capture_logs([&] { download_update_task(shell, found("3.3.0", "/moved.deb")); });
    EXPECT_EQ(payloads("update-downloaded"), std::vector<std::string>{"null"});
}

TEST_F(UpdateFlow, DownloadReportsRisingProgressToAHundredThenStoresTheVerifiedBytes) {
    server.route("/p.deb", {200, package, {}, true, 7000});
    auto logs = testing::capture_logs([&] { download_update_task(shell, found()); });
    EXPECT_EQ(logs.out, "[更新] 安装包下载完成，100000 字节\n");
    auto progress = shell->events_named("update-download-progress");
    ASSERT_GE(progress.size(), 2u);
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i].payload.get<int>(), progress[i - 1].payload.get<int>());
    EXPECT_EQ(progress.back().payload, 100);
    EXPECT_EQ(event_names().back(), "update-downloaded");
    auto package_slot = stored();
    ASSERT_TRUE(package_slot);
    EXPECT_EQ(package_slot->version, "3.3.0");
    EXPECT_EQ(std::string(package_slot->bytes.begin(), package_slot->bytes.end()), package);
    auto request = server.requests().back();
    EXPECT_NE(request.find("Accept: application/octet-stream"), std::string::npos);
    EXPECT_EQ(request.find("Accept-Encoding"), std::string::npos);
}

TEST_F(UpdateFlow, WithoutContentLengthProgressStaysAtZeroUntilDone) {
    server.route("/p.deb", {200, package, {}, false, 10000});
    testing::capture_logs([&] { download_update_task(shell, found()); });
    // Every chunk gives 0; only the first is raised.
    EXPECT_EQ(payloads("update-download-progress"), std::vector<std::string>{"0"});
    EXPECT_EQ(event_names().back(), "update-downloaded");
    EXPECT_TRUE(stored());
}

TEST_F(UpdateFlow, FailedDownloadsReportTheirTextAndStoreNothing) {
    struct Case {
        const char* what;
        ScriptedReply reply;
        std::string signature;
        const char* text_start;
    } cases[] = {
        {"a missing package", {404, "no such file"}, "", "Download request failed with status: 404"},
        {"a server error", {503, "busy"}, "", "Download request failed with status: 503"},
        {"a tampered package", {200, package.substr(0, 5000) + "X" + package.substr(5001)}, "",
         "the package does not match its signature"},
        {"a package signed by another key", {200, package},
         testing::b64(testing::sign_package(testing::SigningKey::random_key(), package).file_text()), "the package was signed with key"},
        {"a signature that is no signature", {200, package}, "bm90IGEgc2lnbmF0dXJl", "the signature is"},
    };
    for (const auto& c : cases) {
        server.route("/p.deb", c.reply);
        auto update = found();
        if (!c.signature.empty()) update.signature = c.signature;
        auto before = shell->events().size();
        auto logs = testing::capture_logs([&] { download_update_task(shell, update); });
        auto events = shell->events();
        ASSERT_GT(events.size(), before) << c.what;
        EXPECT_EQ(events.back().name, "update-download-error") << c.what;
        std::string text = events.back().payload.get<std::string>();
        EXPECT_TRUE(text.starts_with(c.text_start)) << c.what << ": " << text;
        EXPECT_EQ(logs.err, "[更新] 下载失败: " + text + "\n") << c.what;
        EXPECT_FALSE(stored()) << c.what;
    }
}

TEST_F(UpdateFlow, ABadSignatureKeepsTheUpdatePendingAndLeavesNothingToInstall) {
    serve_manifest("3.3.0");
    testing::capture_logs([&] { check_update_task(shell); });
    server.route("/p.deb", {200, package + "tampered"});
    ASSERT_TRUE(testing::page_call(shell, "download_update"));
    ASSERT_TRUE(wait_until([&] { return !shell->events_named("update-download-error").empty(); }));
    EXPECT_EQ((*testing::page_call(shell, "get_new_version_info"))["version"], "3.3.0");
    auto logs = testing::capture_logs([&] { EXPECT_EQ(*testing::page_call(shell, "quit_and_install_update"), nullptr); });
    EXPECT_EQ(logs.err, "[更新] quit_and_install_update 时缺少 Update 或安装包字节\n");
    EXPECT_FALSE(shell->exit_code);
}

TEST_F(UpdateFlow, DownloadCommandRunsTheTaskAndAnswersAtOnce) {
    serve_manifest("3.3.0");
    testing::capture_logs([&] { check_update_task(shell); });
    server.route("/p.deb", {200, package});
    EXPECT_EQ(*testing::page_call(shell, "download_update"), nullptr);
    ASSERT_TRUE(wait_until([&] { return !shell->events_named("update-downloaded").empty(); }));
    ASSERT_TRUE(wait_until([&] { return !pending->downloading.load(); }));
    EXPECT_EQ(stored()->version, "3.3.0");
}

}  // namespace
}  // namespace velko
