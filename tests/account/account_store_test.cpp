#include "account/account_test_support.h"
#include <atomic>
#include <functional>
#include <latch>
#include <thread>

#include "platform/protect.h"
#include "ws_server/app_exit.h"
#include "support/file_size_limit.h"
#include "support/not_ordinary_files.h"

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

        auto logs = capture_logs([&] { EXPECT_TRUE(set_account_info(manager, c.info)); });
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
        EXPECT_TRUE(set_account_info(manager, JsonValue{{"token", "t"}, {"user", {{"nickname", 3}}}}));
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
    for (const auto& c : {Case{"missing", ""}, Case{"JSON without a token", R"({"user":{"nickname":"Ann"}})"}}) {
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

TEST_F(AccountTest, StoresThatCannotBecomeAnAccountMoveToTheBackupWithOneLine) {
    struct Case {
        const char* name;
        std::function<std::string()> store;  // the bytes; may damage the key on the way
        const char* reason;
    };
    auto sealed = [] { return *platform::protect_for_user(dump_compact(account("t", 1))); };
    auto key_path = config / "com.velkoplay.live" / "user-protect.key";
    for (const auto& c : {
             Case{"not UTF-8", [] { return std::string("\xff\xfe{\"token\":\"x\"}", 14); }, "not UTF-8 text"},
             Case{"sealed, then the key emptied",
                  [&] {
                      auto bytes = sealed();
                      write_file(key_path, "");
                      return bytes;
                  },
                  "is not a protection key"},
             Case{"sealed and cut short", [&] { return sealed().substr(0, 30); }, "not protected"},
         }) {
        SCOPED_TRACE(c.name);
        fs::remove_all(shell->app_data_folder);
        fs::create_directories(shell->app_data_folder);
        std::string bytes = c.store();
        write_file(store_path(), bytes);
        std::shared_ptr<AccountManager> manager;
        auto logs = capture_logs([&] { manager = load_account_store(shell); });
        EXPECT_FALSE(is_logged_in(*manager));
        EXPECT_TRUE(logs.err.starts_with("[账号] " + store_path().string() + " 损坏（")) << logs.err;
        EXPECT_NE(logs.err.find(c.reason), std::string::npos) << logs.err;
        EXPECT_EQ(std::count(logs.err.begin(), logs.err.end(), '\n'), 1);
        EXPECT_FALSE(fs::exists(store_path()));
        EXPECT_EQ(read_file(shell->app_data_folder / "secure-store.json.bak"), bytes);
    }
}

TEST_F(AccountTest, StoresThatCannotBeOpenedNowStayWhereTheyAreForALaterStart) {
    struct Case {
        const char* name;
        std::function<void()> block;    // makes the stored account unopenable for one start
        std::function<void()> unblock;  // undoes it, as the next normal start finds things
        const char* reason;
    };
    auto key_path = config / "com.velkoplay.live" / "user-protect.key";
    auto key_copy = data / "key-copy";
    TempFolder other_config;
    const Case cases[] = {
        {"a start with another configuration folder, where no key is",
         [&] { ::setenv("XDG_CONFIG_HOME", other_config.path().c_str(), 1); },
         [&] { ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1); }, "no protection key for this user"},
        // A key the process may not read. Root reads every file whatever its mode, so a folder in the key's
        // place stands for it: it fails to read for root as well.
        {"a key that cannot be read",
         [&] {
             fs::rename(key_path, key_copy);
             fs::create_directories(key_path);
         },
         [&] {
             fs::remove(key_path);
             fs::rename(key_copy, key_path);
         },
         "is not a protection key"},
        // Likewise a folder in the store's place: the store cannot be read, by root either.
        {"a store that cannot be read",
         [&] {
             fs::rename(store_path(), data / "store-copy");
             fs::create_directories(store_path());
         },
         [&] {
             fs::remove(store_path());
             fs::rename(data / "store-copy", store_path());
         },
         "not an ordinary file"},
        // What is not an ordinary file is refused before a byte is read: opening a FIFO nobody writes, or
        // reading a device that never ends, would hang the start.
        {"a store that is a FIFO",
         [&] {
             fs::rename(store_path(), data / "store-copy");
             make_fifo(store_path());
         },
         [&] {
             fs::remove(store_path());
             fs::rename(data / "store-copy", store_path());
         },
         "not an ordinary file"},
        {"a store that is a link to a device",
         [&] {
             fs::rename(store_path(), data / "store-copy");
             fs::create_symlink("/dev/zero", store_path());
         },
         [&] {
             fs::remove(store_path());
             fs::rename(data / "store-copy", store_path());
         },
         "not an ordinary file"},
        {"a store larger than any account",
         [&] {
             fs::rename(store_path(), data / "store-copy");
             write_file(store_path(), std::string(max_account_store_bytes + 1, '{'));
         },
         [&] {
             fs::remove(store_path());
             fs::rename(data / "store-copy", store_path());
         },
         "larger than 4198400 bytes"},
        {"a key that is a FIFO",
         [&] {
             fs::rename(key_path, key_copy);
             make_fifo(key_path);
         },
         [&] {
             fs::remove(key_path);
             fs::rename(key_copy, key_path);
         },
         "is not a protection key (not an ordinary file)"},
        {"a key that is a link to a device",
         [&] {
             fs::rename(key_path, key_copy);
             fs::create_symlink("/dev/zero", key_path);
         },
         [&] {
             fs::remove(key_path);
             fs::rename(key_copy, key_path);
         },
         "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(shell->app_data_folder);
        auto manager = load();
        auto signed_in = account("kept", 4);
        capture_logs([&] { ASSERT_TRUE(set_account_info(*manager, signed_in)); });
        auto backup = shell->app_data_folder / "secure-store.json.bak";
        write_file(backup, "older backup");

        c.block();
        CapturedLogs logs = capture_logs([&] {
            EXPECT_TRUE(ends_within(
                std::chrono::seconds(10), [&] { manager = load_account_store(shell); },
                [&] {
                    free_fifo_reader(store_path());
                    free_fifo_reader(key_path);
                }));
        });
        c.unblock();
        EXPECT_FALSE(is_logged_in(*manager));
        EXPECT_EQ(logs.out, "[账号] 未找到用户数据或用户未登录\n");
        EXPECT_TRUE(logs.err.starts_with("[账号] 暂时无法读取 " + store_path().string() + "（")) << logs.err;
        EXPECT_NE(logs.err.find(c.reason), std::string::npos) << logs.err;
        EXPECT_EQ(std::count(logs.err.begin(), logs.err.end(), '\n'), 1) << logs.err;
        EXPECT_EQ(bytes_if_ordinary(backup), "older backup");

        // The next normal start finds the account where it was.
        logs = capture_logs([&] { manager = load_account_store(shell); });
        EXPECT_EQ(get_account_info(*manager), signed_in);
        EXPECT_EQ(logs.err, "");
    }
}

TEST_F(AccountTest, DamageFoundAgainKeepsTheOlderBackups) {
    fs::create_directories(shell->app_data_folder);
    auto folder = shell->app_data_folder;
    for (const char* damage : {"{first", "{second", "{third", "{fourth"}) {
        write_file(store_path(), damage);
        capture_logs([&] { load_account_store(shell); });
    }
    EXPECT_EQ(read_file(folder / "secure-store.json.bak"), "{fourth");
    EXPECT_EQ(read_file(folder / "secure-store.json.bak.2"), "{third");
    EXPECT_EQ(read_file(folder / "secure-store.json.bak.3"), "{second");
    for (const char* name : {"secure-store.json.bak", "secure-store.json.bak.2", "secure-store.json.bak.3"})
        EXPECT_EQ(owner_bits_only(folder / name), fs::perms::owner_read | fs::perms::owner_write) << name;
}

TEST_F(AccountTest, LoadingRemovesTheTempFilesOfKilledWritesAndNothingElse) {
    auto manager = load();
    capture_logs([&] { ASSERT_TRUE(set_account_info(*manager, account("t", 1))); });
    auto folder = shell->app_data_folder;
    const char* leftovers[] = {"secure-store.json.0123456789abcdef.tmp", "secure-store.json.fedcba9876543210.tmp"};
    const char* others[] = {"secure-store.json.tmp", "secure-store.json.0123456789ABCDEF.tmp",
                            "secure-store.json.beforeupgrade123.tmp",
                            "secure-store.json.0123456789abcde.tmp", "notes.0123456789abcdef.tmp",
                            "secure-store.json.0123456789abcdef.tmp.keep"};
    for (const char* name : leftovers) write_file(folder / name, "sealed token");
    for (const char* name : others) write_file(folder / name, "the user's");

    capture_logs([&] { manager = load_account_store(shell); });
    EXPECT_TRUE(is_logged_in(*manager));
    for (const char* name : leftovers) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const char* name : others) EXPECT_EQ(read_file(folder / name), "the user's") << name;
}

TEST_F(AccountTest, EmptiedKeyLosesTheStoredSignInOnceAndKeepsTheNext) {
    auto manager = load();
    capture_logs([&] { ASSERT_TRUE(set_account_info(*manager, account("first", 1))); });
    write_file(config / "com.velkoplay.live" / "user-protect.key", "");

    capture_logs([&] { manager = load(); });
    EXPECT_FALSE(is_logged_in(*manager));
    auto next = account("second", 2);
    auto logs = capture_logs([&] { EXPECT_TRUE(call("set_account_info", dump_compact({{"info", next}}))); });
    EXPECT_EQ(logs.err, "");
    capture_logs([&] { manager = load_account_store(shell); });
    EXPECT_EQ(get_account_info(*manager), next);
}

TEST_F(AccountTest, FailedWriteIsAnsweredKeepsTheAccountInMemoryAndTheNextChangeWritesAgain) {
    auto manager = load();
    auto first = account("first", 1);
    capture_logs([&] { ASSERT_TRUE(set_account_info(*manager, first)); });
    std::string before = read_file(store_path());

    auto second = account("second", 2);
    second["note"] = std::string(4000, 'n');  // larger than the limit below, unlike the captured log lines
    Result<JsonValue> answer = fail("not run");
    CapturedLogs logs;
    logs = capture_logs([&] {
        FileSizeLimit full(2000);  // a full disk
        answer = call("set_account_info", dump_compact({{"info", second}}));
    });
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("写入磁盘失败: 写入文件失败: ")) << answer.error();
    EXPECT_TRUE(logs.err.starts_with("[账号] 写入磁盘失败: 写入文件失败: ")) << logs.err;
    EXPECT_TRUE(logs.err.ends_with("（内存中的账号信息仍然有效，下次写入时重试）\n")) << logs.err;
    EXPECT_EQ(get_account_info(*manager), second);
    EXPECT_EQ(read_file(store_path()), before);
    // Nothing is left of the failed write.
    for (const auto& item : fs::directory_iterator(shell->app_data_folder))
        EXPECT_FALSE(item.path().extension() == ".tmp") << item.path();

    auto third = account("third", 3);
    capture_logs([&] { ASSERT_TRUE(set_account_info(*manager, third)); });
    EXPECT_EQ(*platform::unprotect_for_user(read_file(store_path())), dump_compact(third));
}

// Whether the store holds `expected`, sealed; waits for it up to `limit` when a retry is to write it.
bool store_holds(const fs::path& store, const JsonValue& expected, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto opened = platform::unprotect_for_user(read_file(store));
        if (opened && *opened == dump_compact(expected)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(AccountTest, ASignInThatCouldNotBeWrittenIsWrittenOnceTheDiskTakesIt) {
    struct Case {
        const char* name;
        std::chrono::milliseconds retry_interval;
        std::function<void(AccountManager&, const JsonValue& signed_in)> after_space_freed;
    };
    const Case cases[] = {
        {"by the same account sent again", std::chrono::hours(1),
         [](AccountManager& manager, const JsonValue& signed_in) {
             EXPECT_TRUE(set_account_info(manager, signed_in));
         }},
        {"by the next change", std::chrono::hours(1),
         [](AccountManager& manager, const JsonValue& signed_in) {
             auto renamed = signed_in;
             renamed["user"]["nickname"] = "Bo";
             renamed["version"] = 6;
             EXPECT_TRUE(set_account_info(manager, renamed));
             EXPECT_EQ(get_account_info(manager), renamed);
         }},
        {"by the retry a moment later", std::chrono::milliseconds(50), [](AccountManager&, const JsonValue&) {}},
        {"at the quit", std::chrono::hours(1),
         [this](AccountManager&, const JsonValue&) { on_app_exit(shell, platform::RunEvent::final_exit); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(shell->app_data_folder);
        shell = std::make_shared<FakeShell>();
        shell->app_data_folder = data / "com.velkoplay.live";
        auto manager = load();
        manager->retry_interval = c.retry_interval;
        auto signed_in = account("new", 5);
        signed_in["note"] = std::string(4000, 'n');  // larger than the limit below, unlike the captured log lines
        CapturedLogs logs = capture_logs([&] {
            FileSizeLimit full(2000);  // a full disk
            EXPECT_FALSE(set_account_info(*manager, signed_in));
            // Still full: told once, not at every attempt.
            EXPECT_FALSE(set_account_info(*manager, signed_in));
        });
        EXPECT_EQ(std::count(logs.err.begin(), logs.err.end(), '\n'), 1) << logs.err;
        EXPECT_FALSE(fs::exists(store_path()));

        logs = capture_logs([&] {
            c.after_space_freed(*manager, signed_in);
            EXPECT_TRUE(store_holds(store_path(), get_account_info(*manager), std::chrono::seconds(10)));
            // The retry tells of its success after the file is in place, still holding the write lock.
            std::lock_guard written(manager->write_mutex);
        });
        EXPECT_NE(logs.out.find("[账号] 账号信息已重新写入磁盘"), std::string::npos) << logs.out;
        // The next start is signed in.
        capture_logs([&] { EXPECT_EQ(get_account_info(*load_account_store(shell)), get_account_info(*manager)); });
    }
}

TEST_F(AccountTest, ASignInTheDiskStillCannotTakeAtTheQuitIsLogged) {
    auto manager = load();
    auto signed_in = account("new", 5);
    signed_in["note"] = std::string(4000, 'n');
    CapturedLogs logs = capture_logs([&] {
        FileSizeLimit full(2000);
        EXPECT_FALSE(set_account_info(*manager, signed_in));
        on_app_exit(shell, platform::RunEvent::final_exit);
    });
    EXPECT_TRUE(logs.err.starts_with("[账号] 写入磁盘失败: ")) << logs.err;
    EXPECT_NE(logs.err.find("\n[账号] 退出前仍未能保存账号信息（写入磁盘失败: 写入文件失败: "), std::string::npos) << logs.err;
    EXPECT_TRUE(logs.err.ends_with("），下次启动需要重新登录\n")) << logs.err;
    EXPECT_EQ(std::count(logs.err.begin(), logs.err.end(), '\n'), 2) << logs.err;
    // A sign-out meanwhile leaves nothing to write at the quit.
    auto again = account("again", 6);
    again["note"] = std::string(4000, 'n');
    logs = capture_logs([&] {
        FileSizeLimit full(2000);
        EXPECT_FALSE(set_account_info(*manager, again));
        user_logout(*manager);
        on_app_exit(shell, platform::RunEvent::final_exit);
    });
    EXPECT_EQ(logs.err.find("退出前"), std::string::npos) << logs.err;
    EXPECT_FALSE(fs::exists(store_path()));
}

TEST_F(AccountTest, TwoCopiesWritingTheStoreNeverLeaveItDamagedNorLoseAnUpdate) {
    // Two managers on one store, as two copies of the application have.
    auto first = load();
    auto second = load_account_store(shell);
    std::atomic<int> failures{0};
    auto writer = [&](AccountManager& manager, const std::string& token) {
        for (int version = 1; version <= 80; ++version)
            if (!set_account_info(manager, account(token + std::string(static_cast<std::size_t>(version), 'x'), version)))
                ++failures;
    };
    capture_logs([&] {
        std::thread a(writer, std::ref(*first), "a");
        std::thread b(writer, std::ref(*second), "b");
        a.join();
        b.join();
    });
    EXPECT_EQ(failures.load(), 0);
    auto stored = platform::unprotect_for_user(read_file(store_path()));
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(account_version(*parse_json(*stored)), 80);
    for (const auto& item : fs::directory_iterator(shell->app_data_folder))
        EXPECT_FALSE(item.path().extension() == ".tmp") << item.path();

    // One copy starts while the other signs in. The start reads a plain store and writes it back sealed;
    // unless the folder's lock makes the two take turns, the sign-in can land between that read and that
    // write and be written over by the old account.
    constexpr int k_rounds = 150;
    int lost = 0;
    capture_logs([&] {
        for (int round = 1; round <= k_rounds; ++round) {
            write_file(store_path(), dump_compact(account("plain", 0)));
            auto next = account("signed-in-" + std::to_string(round), 100 + round);
            std::latch start(2);
            std::thread starting([&] {
                start.arrive_and_wait();
                (void)load_account_store(shell);
            });
            std::thread signing_in([&] {
                start.arrive_and_wait();
                if (!set_account_info(*second, next)) ++failures;
            });
            starting.join();
            signing_in.join();
            auto now = platform::unprotect_for_user(read_file(store_path()));
            if (!now || *now != dump_compact(next)) ++lost;
        }
    });
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(lost, 0) << "of " << k_rounds << " rounds";
}

TEST_F(AccountTest, LogoutClearsTheAccountAndRemovesTheStore) {
    auto manager = load();
    capture_logs([&] { ASSERT_TRUE(set_account_info(*manager, account("t1", 1))); });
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

TEST_F(AccountTest, AnAccountTooLargeForTheStoreToReadBackIsRefused) {
    auto manager = load();
    auto kept = account("kept", 1);
    capture_logs([&] { ASSERT_TRUE(set_account_info(*manager, kept)); });
    auto huge = account("huge", 2);
    huge["note"] = std::string(max_account_text_bytes, 'n');
    CapturedLogs logs = capture_logs([&] { EXPECT_TRUE(set_account_info(*manager, huge)); });
    EXPECT_TRUE(logs.err.starts_with("[账号] 设置账号信息: 账号信息过大（")) << logs.err;
    EXPECT_EQ(get_account_info(*manager), kept);
    EXPECT_TRUE(store_holds(store_path(), kept, std::chrono::milliseconds(0)));
    // The largest account taken is read back at the next start.
    auto largest = account("largest", 3);
    largest["note"] = "";
    largest["note"] = std::string(max_account_text_bytes - dump_compact(largest).size(), 'n');
    capture_logs([&] { ASSERT_TRUE(set_account_info(*manager, largest)); });
    capture_logs([&] { EXPECT_EQ(get_account_info(*load_account_store(shell)), largest); });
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
