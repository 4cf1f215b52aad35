// Shared set-up of the account tests: a temp application-data folder, a private key folder and a
// fake shell, plus a way to call page commands and read what they logged.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "account/account_manager.h"
#include "lib/dispatcher.h"
#include "support/capture_logs.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace velko::testing {

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The protection key lives in the user's configuration folder; keep it inside the test's folder.
        ::setenv("XDG_CONFIG_HOME", (config.path()).c_str(), 1);
        shell = std::make_shared<FakeShell>();
        shell->app_data_folder = data / "com.velkoplay.live";
    }

    std::filesystem::path store_path() const { return shell->app_data_folder / "secure-store.json"; }

    std::shared_ptr<AccountManager> load() {
        auto manager = load_account_store(shell);
        shell->manage_state(manager);
        return manager;
    }

    // Runs a page command and answers its one result.
    Result<JsonValue> call(const std::string& command, const std::string& args = "{}") {
        std::optional<Result<JsonValue>> answer;
        bool handled =
            dispatch_command(shell, Invocation{command, args, "main", [&](Result<JsonValue> r) { answer = r; }});
        EXPECT_TRUE(handled) << command;
        if (!answer) return fail("no answer");
        return *answer;
    }

    TempFolder data;
    TempFolder config;
    std::shared_ptr<FakeShell> shell;
};

}  // namespace velko::testing
