// The account rules and the bodies of get_account_info, set_account_info and user_logout.
#include <limits>
#include <system_error>

#include "account/account_manager.h"
#include "lib/log.h"
#include "lib/text.h"

namespace velko {

bool has_token(const JsonValue& account) {
    if (!account.is_object()) return false;
    auto token = account.find("token");
    return token != account.end() && token->is_string() && !token->get_ref<const std::string&>().empty();
}

std::int64_t account_version(const JsonValue& account) {
    if (!account.is_object()) return 0;
    auto version = account.find("version");
    if (version == account.end()) return 0;
    if (version->is_number_integer() && !version->is_number_unsigned()) return version->get<std::int64_t>();
    if (version->is_number_unsigned()) {
        auto value = version->get<std::uint64_t>();
        return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? 0
                   : static_cast<std::int64_t>(value);
    }
    return 0;
}

std::string account_nickname(const JsonValue& account) {
    if (account.is_object()) {
        auto user = account.find("user");
        if (user != account.end() && user->is_object()) {
            auto nickname = user->find("nickname");
            if (nickname != user->end() && nickname->is_string()) return nickname->get<std::string>();
        }
    }
    return "未知";
}

bool is_logged_in(AccountManager& manager) {
    std::lock_guard lock(manager.mutex);
    return has_token(manager.account);
}

JsonValue get_account_info(AccountManager& manager) {
    std::lock_guard lock(manager.mutex);
    return manager.account;
}

Result<void> set_account_info(AccountManager& manager, const JsonValue& info) {
    if (!has_token(info)) {
        log_stderr("[账号] 设置账号信息: token 为空，已忽略");
        return ok();
    }
    if (auto size = dump_compact(info).size(); size > max_account_text_bytes) {
        log_stderr(format("[账号] 设置账号信息: 账号信息过大（{} 字节），已忽略", size));
        return ok();
    }
    std::int64_t new_version = account_version(info);
    {
        std::lock_guard lock(manager.mutex);
        std::int64_t stored_version = account_version(manager.account);
        if (new_version < stored_version) {
            log_stderr(format("[账号] 版本号低于当前版本，已拒绝（当前: {}, 新: {}）", stored_version, new_version));
            return ok();
        }
        if (new_version == stored_version && has_token(manager.account) &&
            manager.account.at("token") == info.at("token")) {
            // Nothing new, but an account that never reached the store is written now.
            if (!manager.unsaved) return ok();
        } else {
            log_stdout(format("[账号] 设置账号信息: {}, 版本: {}", account_nickname(info), new_version));
            manager.account = info;
            manager.unsaved = true;
        }
    }
    return write_pending_account(manager);
}

void user_logout(AccountManager& manager) {
    if (!is_logged_in(manager)) return;
    log_stdout("[账号] 用户登出");
    {
        std::lock_guard lock(manager.mutex);
        manager.account = nullptr;
        // Removing the store is this change's write.
        manager.unsaved = false;
    }
    std::lock_guard writing(manager.write_mutex);
    manager.write_failing = false;
    remove_account_store(manager.store_path);
}

}  // namespace velko
