// Loading and writing "secure-store.json".
#include <system_error>

#include <boost/asio/steady_timer.hpp>

#include "account/account_manager.h"
#include "lib/backups.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/files.h"
#include "platform/protect.h"
#include "platform/runtime.h"

namespace velko {

namespace {

constexpr const char* k_store_file = "secure-store.json";
constexpr std::chrono::seconds k_lock_patience{10};

std::span<const std::uint8_t> as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct StoreRead {
    JsonValue account;
    bool was_plain = false;  // read as plain JSON text, not protected
};

// Only bytes that were read and are wrong are damage (sealed bytes that do not open with the key, bytes that
// are not UTF-8 text, text that is not JSON): they are kept aside with one line, and the start goes on
// signed out. A store that cannot be read or opened now (no access; the protection key missing, as under
// another configuration folder, or unreadable) stays where it is with one line, so that a later start
// opens it again. Only a missing file is quiet.
StoreRead read_store(const std::filesystem::path& store_path) {
    auto left = [&](const std::string& reason) {
        log_stderr(format("[账号] 暂时无法读取 {}（{}），保留原文件，以未登录状态启动", store_path.string(), reason));
        return StoreRead{};
    };
    auto damaged = [&](const std::string& reason) {
        auto kept = keep_aside(store_path);
        if (!kept) {
            log_stderr(format("[账号] {} 损坏（{}），且无法备份（{}），以未登录状态启动", store_path.string(), reason,
                              kept.error()));
            return StoreRead{};
        }
        // The backup may still hold a token.
        (void)platform::restrict_to_owner(*kept);
        log_stderr(format("[账号] {} 损坏（{}），备份为 .bak 后重新开始", store_path.string(), reason));
        return StoreRead{};
    };
    auto bytes = platform::read_file_bytes(store_path, max_account_store_bytes);
    if (!bytes) {
        std::error_code ignored;
        if (std::filesystem::exists(std::filesystem::symlink_status(store_path, ignored))) return left(bytes.error());
        return {};
    }
    std::string text;
    bool was_plain = false;
    if (platform::looks_protected(*bytes)) {
        platform::UnprotectFailure why{};
        auto opened = platform::unprotect_for_user(*bytes, &why);
        if (!opened)
            return why == platform::UnprotectFailure::key_unavailable ? left(opened.error()) : damaged(opened.error());
        text = std::move(*opened);
    } else {
        text = std::move(*bytes);
        was_plain = true;
    }
    if (!is_valid_utf8(text)) return damaged("not UTF-8 text");
    auto parsed = parse_json(text);
    if (!parsed) return damaged(parsed.error());
    return {std::move(*parsed), was_plain};
}

// A write that was killed before its rename leaves its temp file, which may hold a token. Only under the
// store's lock: another copy's write in progress is never taken.
void remove_leftover_temp_files(const std::filesystem::path& store_path) {
    auto temp_base = store_temp_path(store_path);
    std::error_code error;
    for (std::filesystem::directory_iterator it(temp_base.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        if (platform::is_temp_file_of(it->path(), temp_base) && it->is_regular_file(ignored) && !it->is_symlink(ignored))
            std::filesystem::remove(it->path(), ignored);
    }
}

std::filesystem::path store_folder(const std::filesystem::path& store_path) {
    auto folder = store_path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Two copies of the application may share the store: loading, writing and removing it take turns under
// the folder's lock. The wait is bounded so that a stopped copy cannot hang this one.
Result<platform::FolderLock> lock_account_store(const std::filesystem::path& store_path) {
    auto lock = platform::FolderLock::acquire(store_folder(store_path), k_lock_patience);
    if (!lock) return fail(format("锁定账号存储失败: {}", lock.error()));
    return lock;
}

}  // namespace

std::filesystem::path store_temp_path(const std::filesystem::path& store_path) {
    return std::filesystem::path(store_path).replace_extension("json.tmp");
}

std::filesystem::path store_backup_path(const std::filesystem::path& store_path) {
    return backup_paths(store_path).front();
}

namespace {

// The write itself; the caller holds the store's lock.
Result<void> write_locked(const std::filesystem::path& store_path, const std::string& sealed) {
    if (auto written = platform::write_file_atomic(store_path, store_temp_path(store_path), as_bytes(sealed));
        !written)
        return written;
    // The store takes the temp file's rights, which the umask decided.
    (void)platform::restrict_to_owner(store_path);
    return ok();
}

Result<void> seal_and_write(const std::filesystem::path& store_path, const JsonValue& account, bool held,
                            bool log_failure = true) {
    auto written = [&]() -> Result<void> {
        auto sealed = platform::protect_for_user(dump_compact(account));
        if (!sealed) return sealed.failure();
        if (held) return write_locked(store_path, *sealed);
        auto lock = lock_account_store(store_path);
        if (!lock) return lock.failure();
        return write_locked(store_path, *sealed);
    }();
    if (written) return ok();
    if (log_failure)
        log_stderr(format("[账号] 写入磁盘失败: {}（内存中的账号信息仍然有效，下次写入时重试）", written.error()));
    return fail(format("写入磁盘失败: {}", written.error()));
}

// A write that failed (a full disk, a quota, a store folder that went away) is tried again a little later on
// the UI thread, until the account reaches the store or is replaced by one that does.
void schedule_retry(AccountManager& manager) {
    if (manager.retry_scheduled) return;
    manager.retry_scheduled = true;
    auto timer = std::make_shared<boost::asio::steady_timer>(platform::Runtime::instance().io(), manager.retry_interval);
    timer->async_wait([timer, weak = manager.weak_from_this()](const boost::system::error_code&) {
        auto manager = weak.lock();
        if (!manager) return;
        auto shell = manager->shell.lock();
        if (!shell) return;
        shell->run_on_ui(
            [weak] {
                auto manager = weak.lock();
                if (!manager) return;
                {
                    std::lock_guard writing(manager->write_mutex);
                    manager->retry_scheduled = false;
                }
                (void)write_pending_account(*manager);
            },
            false);
    });
}

}  // namespace

Result<void> write_pending_account(AccountManager& manager) {
    std::lock_guard writing(manager.write_mutex);
    JsonValue account;
    {
        std::lock_guard lock(manager.mutex);
        if (!manager.unsaved) return ok();
        account = manager.account;
    }
    // One line for a run of failures, not one for every retry.
    auto written = seal_and_write(manager.store_path, account, false, !manager.write_failing);
    if (!written) {
        manager.write_failing = true;
        if (!manager.weak_from_this().expired()) schedule_retry(manager);
        return written;
    }
    {
        std::lock_guard lock(manager.mutex);
        // A change made meanwhile is still to be written: its own write follows this one.
        if (manager.account == account) manager.unsaved = false;
    }
    if (manager.write_failing) log_stdout("[账号] 账号信息已重新写入磁盘");
    manager.write_failing = false;
    return ok();
}

void write_account_before_exit(const ShellHandle& shell) {
    auto manager = shell->state<AccountManager>();
    if (!manager) return;
    {
        std::lock_guard lock(manager->mutex);
        if (!manager->unsaved) return;
    }
    if (auto written = write_pending_account(*manager); !written)
        log_stderr(format("[账号] 退出前仍未能保存账号信息（{}），下次启动需要重新登录", written.error()));
}

void remove_account_store(const std::filesystem::path& store_path) {
    // Without the lock a copy that is writing the store could put it back right after the removal.
    auto lock = lock_account_store(store_path);
    std::error_code error;
    auto status = std::filesystem::symlink_status(store_path, error);
    if (error || !std::filesystem::exists(status)) return;
    std::filesystem::remove(store_path, error);
    if (error) log_stderr(format("[账号] 删除 {} 失败: {}", store_path.string(), error.message()));
}

std::shared_ptr<AccountManager> load_account_store(const ShellHandle& shell) {
    auto data_dir = shell->app_data_dir();
    std::filesystem::path folder = data_dir ? *data_dir : std::filesystem::path(".");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        log_stderr(format("[账号] 创建数据目录失败: {}", error.message()));
    else if (data_dir)
        // The folder holds the store, its temp file and its backup: nobody else needs to list or read it.
        (void)platform::restrict_to_owner(folder);

    auto manager = std::make_shared<AccountManager>();
    manager->store_path = folder / k_store_file;
    manager->shell = shell;
    // Files left by an older build may carry wider rights; the backups may hold a token too.
    std::vector<std::filesystem::path> files{manager->store_path, store_temp_path(manager->store_path)};
    for (auto& backup : backup_paths(manager->store_path)) files.push_back(std::move(backup));
    for (const auto& file : files)
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)))
            (void)platform::restrict_to_owner(file);
    // Another copy of the application may be writing the store: read, move aside and rewrite in turn. A
    // folder that cannot be locked cannot hold a store either, so loading goes on without the lock.
    auto lock = lock_account_store(manager->store_path);
    if (lock) remove_leftover_temp_files(manager->store_path);
    StoreRead read = read_store(manager->store_path);
    manager->account = std::move(read.account);
    // A plain store would otherwise keep the token readable until the next change.
    if (read.was_plain) (void)seal_and_write(manager->store_path, manager->account, lock.has_value());

    if (has_token(manager->account))
        log_stdout(format("[账号] 用户数据加载成功，用户: {}", account_nickname(manager->account)));
    else
        log_stdout("[账号] 未找到用户数据或用户未登录");

    return manager;
}

}  // namespace velko
