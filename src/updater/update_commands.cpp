#include "lib/command_lists.h"
#include "lib/log.h"
#include "lib/text.h"
#include "updater/new_version_info.h"
#include "updater/pending_update.h"
#include "updater/update_tasks.h"
#include "ws_server/app_exit.h"

namespace velko {

namespace {

std::optional<platform::FoundUpdate> pending_copy(PendingUpdate& pending) {
    std::lock_guard lock(pending.update_mutex);
    return pending.update;
}

std::optional<StoredPackage> take_package(PendingUpdate& pending) {
    std::lock_guard lock(pending.package_mutex);
    auto package = std::move(pending.package);
    pending.package.reset();
    return package;
}

// A failed installation keeps the bytes unless a newer download has replaced them meanwhile.
void put_back_package(PendingUpdate& pending, StoredPackage package) {
    std::lock_guard lock(pending.package_mutex);
    if (!pending.package) pending.package = std::move(package);
}

void check_for_update(CommandCall& call) {
    log_stdout("[更新] 开始检查更新");
    start_check_update_task(call.shell());
    call.answer(nullptr);
}

void get_new_version_info(CommandCall& call) {
    auto pending = call.state<PendingUpdate>("state");
    if (!pending) return;
    auto update = pending_copy(*pending);
    call.answer(update ? new_version_info(*update) : JsonValue(nullptr));
}

void download_update(CommandCall& call) {
    auto pending = call.shell()->state<PendingUpdate>();
    auto update = pending ? pending_copy(*pending) : std::nullopt;
    if (!update) {
        log_stderr("[更新] download_update 时无待下载的 Update");
        (void)call.shell()->emit("update-download-error", "no-update");
    } else if (pending->downloading.exchange(true)) {
        // The running download reports to every update window; a second one would race it for the slot.
        log_stdout("[更新] 已有下载进行中，忽略重复的下载请求");
    } else {
        start_download_update_task(call.shell(), std::move(*update));
    }
    call.answer(nullptr);
}

void quit_and_install_update(CommandCall& call) {
    auto shell = call.shell();
    auto pending = shell->state<PendingUpdate>();
    if (!pending) return call.answer(nullptr);
    auto update = pending_copy(*pending);
    auto package = take_package(*pending);
    // Bytes of another version belong to an update that is no longer the pending one.
    if (!update || !package || package->version != update->version) {
        log_stderr("[更新] quit_and_install_update 时缺少 Update 或安装包字节");
        return call.answer(nullptr);
    }
    auto updater = updater_service(shell).build(updater_settings());
    bool cleaned_up = false;
    Result<void> installed = updater ? (*updater)->install(*update, package->bytes,
                                                           [shell, &cleaned_up] {
                                                               // Child processes end before the installer
                                                               // replaces their files.
                                                               cleaned_up = true;
                                                               on_app_exit(shell, platform::RunEvent::final_exit);
                                                           })
                                     : Result<void>(updater.failure());
    if (!installed) {
        log_stderr(format("[更新] 安装失败: {}", installed.error()));
        // The application stays: it gets its media server back and the director console may start again.
        if (cleaned_up) resume_after_cancelled_exit(shell);
        put_back_package(*pending, std::move(*package));
        return call.answer(nullptr);
    }
    {
        // The process ends now; the page keeps waiting instead of seeing an answer it would take for a
        // failure.
        std::lock_guard lock(pending->installing_mutex);
        pending->installing = call.responder();
    }
    shell->exit_app(0);
}

void cancel_download_update(CommandCall& call) {
    log_stdout("[更新] cancel-download-update（无实际取消能力，忽略）");
    call.answer(nullptr);
}

constexpr CommandEntry k_commands[] = {
    {"check_for_update", check_for_update},
    {"get_new_version_info", get_new_version_info},
    {"download_update", download_update},
    {"quit_and_install_update", quit_and_install_update},
    {"cancel_download_update", cancel_download_update},
};

}  // namespace

std::span<const CommandEntry> update_commands() { return k_commands; }

}  // namespace velko
