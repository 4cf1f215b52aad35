// Loading and writing "secure-store.json".
#include <system_error>

#include "account/account_manager.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/files.h"
#include "platform/protect.h"

namespace velko {

namespace {

constexpr const char* k_store_file = "secure-store.json";

std::span<const std::uint8_t> as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A store that was not JSON moves aside as the one backup generation; failures are ignored.
void move_aside(const std::filesystem::path& store_path) {
    auto backup = store_backup_path(store_path);
    std::error_code ignored;
    std::filesystem::remove(backup, ignored);
    std::filesystem::rename(store_path, backup, ignored);
    // The backup may still hold a token.
    if (!ignored) (void)platform::restrict_to_owner(backup);
}

struct StoreRead {
    JsonValue account;
    bool was_plain = false;  // read as plain JSON text, not protected
};

StoreRead read_store(const std::filesystem::path& store_path) {
    auto bytes = platform::read_file_bytes(store_path);
    if (!bytes) return {};
    std::string text;
    bool was_plain = false;
    if (auto opened = platform::unprotect_for_user(*bytes)) {
        text = std::move(*opened);
    } else {
        text = std::move(*bytes);
        was_plain = true;
    }
    if (!is_valid_utf8(text)) return {};
    auto parsed = parse_json(text);
    if (!parsed) {
        log_stderr(format("[账号] {} 损坏（{}），备份为 .bak 后重新开始", store_path.string(), parsed.error()));
        move_aside(store_path);
        return {};
    }
    return {std::move(*parsed), was_plain};
}

}  // namespace

std::filesystem::path store_temp_path(const std::filesystem::path& store_path) {
    return std::filesystem::path(store_path).replace_extension("json.tmp");
}

std::filesystem::path store_backup_path(const std::filesystem::path& store_path) {
    return std::filesystem::path(store_path).replace_extension("json.bak");
}

void write_account_store(const std::filesystem::path& store_path, const JsonValue& account) {
    auto sealed = platform::protect_for_user(dump_compact(account));
    Result<void> written = ok();
    if (sealed)
        written = platform::write_file_atomic(store_path, store_temp_path(store_path), as_bytes(*sealed));
    else
        written = sealed.failure();
    if (!written) {
        log_stderr(format("[账号] 写入磁盘失败: {}（内存中的账号信息仍然有效，下次写入时重试）", written.error()));
        return;
    }
    // The store takes the temp file's rights, which the umask (or an older leftover temp) decided.
    (void)platform::restrict_to_owner(store_path);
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
    // Files left by an older build may carry wider rights; the backup may hold a token too.
    for (const auto& file :
         {manager->store_path, store_temp_path(manager->store_path), store_backup_path(manager->store_path)})
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)))
            (void)platform::restrict_to_owner(file);
    StoreRead read = read_store(manager->store_path);
    manager->account = std::move(read.account);

    if (has_token(manager->account))
        log_stdout(format("[账号] 用户数据加载成功，用户: {}", account_nickname(manager->account)));
    else
        log_stdout("[账号] 未找到用户数据或用户未登录");

    // A plain store would otherwise keep the token readable until the next change.
    if (read.was_plain) write_account_store(manager->store_path, manager->account);
    return manager;
}

}  // namespace velko
