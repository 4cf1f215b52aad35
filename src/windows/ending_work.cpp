#include "windows/ending_work.h"

#include <algorithm>
#include <memory>

#include "account/account_manager.h"
#include "lib/json.h"
#include "lib/log.h"
#include "lib/text.h"

namespace velko {

namespace {

std::shared_ptr<EndingWork> ending_work_of(const ShellHandle& shell) {
    if (auto work = shell->state<EndingWork>()) return work;
    shell->manage_state(std::make_shared<EndingWork>());
    return shell->state<EndingWork>();
}

// The sign-out the page could not finish: the account leaves this computer as the user asked. Every window
// is told, as a sign-out of their own would tell them, unless the application is ending anyway.
void forget_account(const ShellHandle& shell, bool tell_pages) {
    auto manager = shell->state<AccountManager>();
    if (!manager || !is_logged_in(*manager)) return;
    log_stderr("[账号] 正在退出登录的页面在完成前已关闭，由主程序清除账号");
    user_logout(*manager);
    if (tell_pages) (void)shell->emit("user-logout", nullptr);
}

}  // namespace

void EndingWork::begin(const ShellHandle& shell, const std::string& label, std::chrono::milliseconds limit) {
    bool watch = false;
    {
        std::lock_guard lock(m_mutex);
        auto until = now() + limit;
        auto [found, added] = m_holds.try_emplace(label, until);
        // A later ask never cuts what the window asked before.
        if (!added) found->second = std::max(found->second, until);
        watch = !label.empty() && m_watched.insert(label).second;
        apply_locked(shell);
    }
    if (!watch) return;
    std::weak_ptr<platform::Shell> weak = shell;
    shell->on_window_event(label, [weak, label](platform::WindowEventKind kind) {
        if (kind != platform::WindowEventKind::page_left && kind != platform::WindowEventKind::destroyed) return;
        auto strong = weak.lock();
        if (!strong) return;
        if (auto work = strong->state<EndingWork>())
            work->page_gone(strong, label, kind == platform::WindowEventKind::destroyed);
    });
}

void EndingWork::end(const ShellHandle& shell, const std::string& label) {
    std::lock_guard lock(m_mutex);
    m_holds.erase(label);
    apply_locked(shell);
}

void EndingWork::page_gone(const ShellHandle& shell, const std::string& label, bool window_closed) {
    bool unfinished = false;
    {
        std::lock_guard lock(m_mutex);
        // A closed window drops its handlers: a new window of that label is watched afresh.
        if (window_closed) m_watched.erase(label);
        unfinished = m_holds.erase(label) > 0;
        apply_locked(shell);
    }
    if (unfinished) forget_account(shell, true);
}

void EndingWork::end_all_at_exit(const ShellHandle& shell) {
    bool unfinished = false;
    {
        std::lock_guard lock(m_mutex);
        unfinished = !m_holds.empty();
        m_holds.clear();
    }
    if (unfinished) forget_account(shell, false);
}

void EndingWork::apply_locked(const ShellHandle& shell) {
    if (m_holds.empty()) {
        shell->release_exit();
        return;
    }
    auto longest = std::max_element(m_holds.begin(), m_holds.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
    shell->hold_exit(longest->second);
}

void on_ending_work(const ShellHandle& shell, const std::string& source, const std::string& payload_text) {
    auto payload = parse_json(payload_text);
    if (!payload || !payload->is_object()) return;
    auto active = payload->find("active");
    if (active == payload->end() || !active->is_boolean()) return;
    auto work = ending_work_of(shell);
    if (!work) return;
    if (!active->get<bool>()) {
        log_stdout(format("[系统] {} 页面的收尾工作结束", source));
        work->end(shell, source);
        return;
    }
    auto limit = payload->find("limitMs");
    if (limit == payload->end() || !limit->is_number()) return;
    auto ms = std::clamp<double>(limit->get<double>(), 0, static_cast<double>(max_ending_work.count()));
    auto held = std::chrono::milliseconds(static_cast<std::int64_t>(ms));
    log_stdout(format("[系统] {} 页面的收尾工作开始，退出应用最多等待 {} 毫秒", source, held.count()));
    work->begin(shell, source, held);
}

void end_ending_work_at_exit(const ShellHandle& shell) {
    if (auto work = shell->state<EndingWork>()) work->end_all_at_exit(shell);
}

}  // namespace velko
