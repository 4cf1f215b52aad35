#include "account/account_test_support.h"
#include "platform/protect.h"

namespace velko::testing {
namespace {

namespace fs = std::filesystem;

JsonValue account(const std::string& token, JsonValue version, const std::string& nickname = "Ann") {
    JsonValue value{{"token", token}, {"user", {{"nickname", nickname}, {"id", 7}}}};
    if (!version.is_null()) value["version"] = std::move(version);
    return value;
}

fs::perms owner_bits_only(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

TEST_F(AccountTest, SetAccountInfoStoresNoReadableTokenAndAReloadSignsTheSameAccountIn) {
    auto manager = load();
    auto info = account("secret-token-123", 5);
    auto logs = capture_logs([&] { ASSERT_TRUE(call("set_account_info", dump_compact({{"info", info}}))); });
    EXPECT_EQ(logs.out, "[账号] 设置账号信息: Ann, 版本: 5\n");
    EXPECT_EQ(logs.err, "");

    std::string stored = read_file(store_path());
    EXPECT_EQ(stored.find("secret-token-123"), std::string::npos);
    EXPECT_EQ(stored.find("Ann"), std::string::npos);
    EXPECT_FALSE(parse_json(stored));
    EXPECT_EQ(*platform::unprotect_for_user(stored), dump_compact(info));
    EXPECT_EQ(owner_bits_only(store_path()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(owner_bits_only(shell->app_data_folder), fs::perms::owner_all);

    auto reloaded_logs = capture_logs([&] {
        auto reloaded = load_account_store(shell);
        EXPECT_TRUE(is_logged_in(*reloaded));
        EXPECT_EQ(get_account_info(*reloaded), info);
    });
    EXPECT_EQ(reloaded_logs.out, "[账号] 用户数据加载成功，用户: Ann\n");
    EXPECT_EQ(*call("get_account_info"), info);
}

TEST_F(AccountTest, VersionRules) {
    struct Case {
        const char* name;
        JsonValue stored;  // null: nothing stored
        JsonValue info;
        bool accepted;
        const char* err;
    };
    const Case cases[] = {
        {"lower version", account("t1", 100), account("t2", 99), false,
         "[账号] 版本号低于当前版本，已拒绝（当前: 100, 新: 99）\n"},
        {"equal version, same token, other nickname", account("t1", 100), account("t1", 100, "Bob"), false, ""},
        {"equal version, other token", account("t1", 100), account("t2", 100), true, ""},
        {"higher version", account("t1", 100), account("t1", 101), true, ""},
        {"fraction counts as 0", account("t1", 100), account("t2", 1.5), false,
         "[账号] 版本号低于当前版本，已拒绝（当前: 100, 新: 0）\n"},
        {"text of digits counts as 0", account("t1", 100), account("t2", "100"), false,
         "[账号] 版本号低于当前版本，已拒绝（当前: 100, 新: 0）\n"},
        {"missing counts as 0", account("t1", 100), account("t2", nullptr), false,
         "[账号] 版本号低于当前版本，已拒绝（当前: 100, 新: 0）\n"},
        {"above the signed range counts as 0", account("t1", 100), account("t2", 9223372036854775808ull), false,
         "[账号] 版本号低于当前版本，已拒绝（当前: 100, 新: 0）\n"},
        {"negative against nothing stored", nullptr, account("t1", -1), false,
         "[账号] 版本号低于当前版本，已拒绝（当前: 0, 新: -1）\n"},
        {"missing against nothing stored", nullptr, account("t1", nullptr), true, ""},
        {"equal version against a stored account without a token", JsonValue{{"version", 3}}, account("t1", 3), true,
         ""},
        {"no token", account("t1", 100), JsonValue{{"version", 200}}, false,
         "[账号] 设置账号信息: token 为空，已忽略\n"},
        {"empty token", account("t1", 100), account("", 200), false, "[账号] 设置账号信息: token 为空，已忽略\n"},
        {"token not a text", account("t1", 100), JsonValue{{"token", 5}, {"version", 200}}, false,
         "[账号] 设置账号信息: token 为空，已忽略\n"},
        {"not an object", account("t1", 100), JsonValue("t9"), false, "[账号] 设置账号信息: token 为空，已忽略\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(shell->app_data_folder);
        AccountManager manager;
        manager.store_path = store_path();
        manager.account = c.stored;
        fs::create_directories(shell->app_data_folder);
        write_file(store_path(), "before");

        auto logs = capture_logs([&] { set_account_info(manager, c.info); });
        EXPECT_EQ(logs.err, c.err);
        EXPECT_EQ(get_account_info(manager), c.accepted ? c.info : c.stored);
        std::string stored = read_file(store_path());
        if (c.accepted) {
            EXPECT_EQ(*platform::unprotect_for_user(stored), dump_compact(c.info));
            EXPECT_NE(logs.out, "");
        } else {
            EXPECT_EQ(stored, "before");  // neither written nor touched
            EXPECT_EQ(logs.out, "");
        }
    }
}

TEST_F(AccountTest, NicknameFallsBackToUnknownInTheLogLine) {
    AccountManager manager;
    manager.store_path = store_path();
    fs::create_directories(shell->app_data_folder);
    auto logs = capture_logs([&] {
        set_account_info(manager, JsonValue{{"token", "t"}, {"user", {{"nickname", 3}}}});
    });
    EXPECT_EQ(logs.out, "[账号] 设置账号信息: 未知, 版本: 0\n");
}

TEST_F(AccountTest, PlainStoreIsReadAndProtectedRightAfterLoad) {
    fs::create_directories(shell->app_data_folder);
    auto plain = account("plain-token-456", 8);
    write_file(store_path(), dump_compact(plain));
    fs::permissions(store_path(), fs::perms::all);
    fs::permissions(shell->app_data_folder, fs::perms::all);

    auto logs = capture_logs([&] {
        auto manager = load();
        EXPECT_TRUE(is_logged_in(*manager));
        EXPECT_EQ(get_account_info(*manager), plain);
    });
    EXPECT_EQ(logs.out, "[账号] 用户数据加载成功，用户: Ann\n");
    EXPECT_EQ(logs.err, "");

    std::string stored = read_file(store_path());
    EXPECT_EQ(stored.find("plain-token-456"), std::string::npos);
    EXPECT_EQ(*platform::unprotect_for_user(stored), dump_compact(plain));
    EXPECT_EQ(owner_bits_only(store_path()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(owner_bits_only(shell->app_data_folder), fs::perms::owner_all);
}

TEST_F(AccountTest, StoreThatIsNotJsonMovesToTheBackupAndStartsSignedOut) {
    fs::create_directories(shell->app_data_folder);
    write_file(store_path(), "{not json");
    auto backup = shell->app_data_folder / "secure-store.json.bak";
    write_file(backup, "older backup");

    std::shared_ptr<AccountManager> manager;
    auto logs = capture_logs([&] { manager = load(); });
    EXPECT_TRUE(get_account_info(*manager).is_null());
    EXPECT_EQ(logs.out, "[账号] 未找到用户数据或用户未登录\n");
    std::string prefix = "[账号] " + store_path().string() + " 损坏（";
    EXPECT_EQ(logs.err.substr(0, prefix.size()), prefix);
    EXPECT_NE(logs.err.find("parse error"), std::string::npos);
    EXPECT_TRUE(logs.err.ends_with("），备份为 .bak 后重新开始\n")) << logs.err;
    EXPECT_FALSE(fs::exists(store_path()));
    EXPECT_EQ(read_file(backup), "{not json");
    EXPECT_EQ(owner_bits_only(backup), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AccountTest, LoadingRestrictsTheStoreFilesToTheOwner) {
    fs::create_directories(shell->app_data_folder);
    for (const char* name : {"secure-store.json", "secure-store.json.tmp", "secure-store.json.bak"}) {
        write_file(shell->app_data_folder / name, *platform::protect_for_user("{}"));
        fs::permissions(shell->app_data_folder / name, fs::perms::all);
    }
    capture_logs([&] { load(); });
    for (const char* name : {"secure-store.json", "secure-store.json.tmp", "secure-store.json.bak"})
        EXPECT_EQ(owner_bits_only(shell->app_data_folder / name), fs::perms::owner_read | fs::perms::owner_write)
            << name;
}

TEST_F(AccountTest, UnreadableOrNonTextStoresStartSignedOutQuietly) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file at all
    };
    for (const auto& c : {Case{"missing", ""}, Case{"not UTF-8", std::string("\xff\xfe{\"token\":\"x\"}", 14)},
                          Case{"JSON without a token", R"({"user":{"nickname":"Ann"}})"}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(shell->app_data_folder);
        fs::create_directories(shell->app_data_folder);
        if (!c.bytes.empty()) write_file(store_path(), c.bytes);
        std::shared_ptr<AccountManager> manager;
        auto logs = capture_logs([&] { manager = load_account_store(shell); });
        EXPECT_FALSE(is_logged_in(*manager));
        EXPECT_EQ(logs.out, "[账号] 未找到用户数据或用户未登录\n");
        EXPECT_EQ(logs.err, "");
        EXPECT_FALSE(fs::exists(shell->app_data_folder / "secure-store.json.bak"));
    }
}

TEST_F(AccountTest, FailedWriteKeepsTheAccountInMemoryAndTheNextChangeWritesAgain) {
    auto manager = load();
    auto first = account("first", 1);
    capture_logs([&] { set_account_info(*manager, first); });
    std::string before = read_file(store_path());

    // A folder in the temp file's place fails the write even for root.
    fs::create_directory(shell->app_data_folder / "secure-store.json.tmp");
    auto second = account("second", 2);
    auto logs = capture_logs([&] {
        EXPECT_TRUE(call("set_account_info", dump_compact({{"info", second}}))->is_null());
    });
    EXPECT_TRUE(logs.err.starts_with("[账号] 写入磁盘失败: 创建临时文件失败: ")) << logs.err;
    EXPECT_TRUE(logs.err.ends_with("（内存中的账号信息仍然有效，下次写入时重试）\n")) << logs.err;
    EXPECT_EQ(get_account_info(*manager), second);
    EXPECT_EQ(read_file(store_path()), before);

    fs::remove(shell->app_data_folder / "secure-store.json.tmp");
    auto third = account("third", 3);
    capture_logs([&] { set_account_info(*manager, third); });
    EXPECT_EQ(*platform::unprotect_for_user(read_file(store_path())), dump_compact(third));
}

TEST_F(AccountTest, LogoutClearsTheAccountAndRemovesTheStore) {
    auto manager = load();
    capture_logs([&] { set_account_info(*manager, account("t1", 1)); });
    ASSERT_TRUE(fs::exists(store_path()));

    auto logs = capture_logs([&] { EXPECT_TRUE(call("user_logout")->is_null()); });
    EXPECT_EQ(logs.out, "[账号] 用户登出\n");
    EXPECT_TRUE(call("get_account_info")->is_null());
    EXPECT_FALSE(fs::exists(store_path()));
    EXPECT_FALSE(is_logged_in(*load_account_store(shell)));
}

TEST_F(AccountTest, LogoutWhileSignedOutNeitherLogsNorTouchesTheFile) {
    fs::create_directories(shell->app_data_folder);
    write_file(store_path(), R"({"user":{"nickname":"Ann"}})");
    std::shared_ptr<AccountManager> manager;
    capture_logs([&] { manager = load(); });
    std::string stored = read_file(store_path());
    auto logs = capture_logs([&] { user_logout(*manager); });
    EXPECT_EQ(logs.out + logs.err, "");
    EXPECT_EQ(read_file(store_path()), stored);
}

TEST_F(AccountTest, FailedDeleteAtLogoutIsLogged) {
    AccountManager manager;
    manager.store_path = data / "busy";
    manager.account = account("t1", 1);
    fs::create_directories(manager.store_path / "inside");
    auto logs = capture_logs([&] { user_logout(manager); });
    EXPECT_EQ(logs.out, "[账号] 用户登出\n");
    EXPECT_TRUE(logs.err.starts_with("[账号] 删除 " + manager.store_path.string() + " 失败: ")) << logs.err;
    EXPECT_FALSE(is_logged_in(manager));
}

TEST_F(AccountTest, DataFolderThatCannotBeCreatedIsLoggedAndLoadingGoesOn) {
    write_file(data / "a-file", "x");
    shell->app_data_folder = data / "a-file" / "app";
    std::shared_ptr<AccountManager> manager;
    auto logs = capture_logs([&] { manager = load_account_store(shell); });
    EXPECT_TRUE(logs.err.starts_with("[账号] 创建数据目录失败: ")) << logs.err;
    EXPECT_EQ(logs.out, "[账号] 未找到用户数据或用户未登录\n");
    EXPECT_EQ(manager->store_path, shell->app_data_folder / "secure-store.json");
}

TEST_F(AccountTest, UnknownDataFolderFallsBackToTheWorkingFolder) {
    shell->app_data_folder.clear();
    auto previous = fs::current_path();
    fs::current_path(data.path());
    std::shared_ptr<AccountManager> manager;
    capture_logs([&] { manager = load_account_store(shell); });
    fs::current_path(previous);
    EXPECT_EQ(manager->store_path, fs::path(".") / "secure-store.json");
}

TEST_F(AccountTest, SetAccountInfoNeedsItsArgument) {
    load();
    auto answer = call("set_account_info", "{}");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(),
              "invalid args `info` for command `set_account_info`: command set_account_info missing required key info");
    auto logs = capture_logs([&] { EXPECT_TRUE(call("set_account_info", R"({"info":null})")->is_null()); });
    EXPECT_EQ(logs.err, "[账号] 设置账号信息: token 为空，已忽略\n");
}

}  // namespace
}  // namespace velko::testing
