// The signed-in account shared by every window: one JSON object under one lock, mirrored in
// "secure-store.json" (protected for the current user) in the application-data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "lib/json.h"
#include "lib/result.h"
#include "platform/shell.h"

namespace velko {

struct AccountManager {
    std::filesystem::path store_path;
    std::mutex mutex;
    JsonValue account;  // null when nobody is stored
};

// Reads the store at setup; the caller registers the state with the shell.
std::shared_ptr<AccountManager> load_account_store(const ShellHandle& shell);

// Somebody is logged in: the account holds a non-empty text under "token".
bool is_logged_in(AccountManager& manager);

// The page commands' bodies.
JsonValue get_account_info(AccountManager& manager);
// Refused and ignored calls succeed; an accepted account that could not be written fails with the write's
// text while it stays in memory for this run.
Result<void> set_account_info(AccountManager& manager, const JsonValue& info);
void user_logout(AccountManager& manager);

// The account rules, shared by loading and the commands.
bool has_token(const JsonValue& account);
// "version" as a signed 64-bit integer; anything else (missing, fraction, text, too large) is 0.
std::int64_t account_version(const JsonValue& account);
// The text at user/nickname, or "未知".
std::string account_nickname(const JsonValue& account);

// The store's side files: "secure-store.json.tmp" (the base of its temp files' names) and
// "secure-store.json.bak" (the newest backup; older ones follow as ".bak.2" and ".bak.3") beside it.
std::filesystem::path store_temp_path(const std::filesystem::path& store_path);
std::filesystem::path store_backup_path(const std::filesystem::path& store_path);

// Writes the account's compact JSON, protected, in place of the store; a failure is logged and answered
// ("写入磁盘失败: {}").
Result<void> write_account_store(const std::filesystem::path& store_path, const JsonValue& account);

// Removes the store (logout); a failure is logged.
void remove_account_store(const std::filesystem::path& store_path);

}  // namespace velko
