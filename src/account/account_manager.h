// The signed-in account shared by every window: one JSON object under one lock, mirrored in
// "secure-store.json" (protected for the current user) in the application-data folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "lib/json.h"
#include "lib/result.h"
#include "platform/shell.h"

namespace velko {

// An account is a few kilobytes (tokens, a profile). One far larger is refused when a page sets it, so that
// every store the host writes (the account's text, sealed with a header and a tag) is read back within the
// store's bound.
inline constexpr std::uint64_t max_account_text_bytes = 4u << 20;
inline constexpr std::uint64_t max_account_store_bytes = max_account_text_bytes + 4096;

struct AccountManager : std::enable_shared_from_this<AccountManager> {
    std::filesystem::path store_path;
    std::mutex mutex;
    JsonValue account;  // null when nobody is stored
    // The account above has not reached the store yet (its write failed): it is written again at the next
    // change, after retry_interval, and before the application ends. Under `mutex`.
    bool unsaved = false;

    // Writes take turns (the retry timer's among them); held across a write, never with `mutex`.
    std::mutex write_mutex;
    bool write_failing = false;    // under write_mutex: the last write failed and its line was logged
    bool retry_scheduled = false;  // under write_mutex
    std::chrono::milliseconds retry_interval{5000};
    // The retry runs on the shell's UI thread, where every other write runs.
    std::weak_ptr<platform::Shell> shell;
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

// Writes the account in memory, protected, in place of the store when it has not reached it yet (nothing to
// do otherwise). A failure is answered ("写入磁盘失败: {}"), logged once until a write succeeds again, and
// tried again after the manager's retry interval.
Result<void> write_pending_account(AccountManager& manager);

// The application is ending: an account that has not reached the store is written one last time, and a
// store that still cannot take it is logged (the next start will be signed out).
void write_account_before_exit(const ShellHandle& shell);

// Removes the store (logout); a failure is logged.
void remove_account_store(const std::filesystem::path& store_path);

}  // namespace velko
