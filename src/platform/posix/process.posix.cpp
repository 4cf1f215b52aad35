#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/text.h"

extern char** environ;

namespace velko::platform {

namespace {

// Called through syscall(): glibc 2.36 declares these without C linkage for C++.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int signal_pidfd(int pidfd, int signal) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0)); }

std::string os_error(int code) { return format("{} (os error {})", std::strerror(code), code); }

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The host's environment with the extra variables put in, keeping the host's order.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::map<std::string, std::string> overrides(extra.begin(), extra.end());
    std::vector<std::string> entries;
    for (char** item = environ; item && *item; ++item) {
        std::string entry(*item);
        auto name = entry.substr(0, entry.find('='));
        if (auto found = overrides.find(name); found != overrides.end()) {
            entries.push_back(name + "=" + found->second);
            overrides.erase(found);
        } else {
            entries.push_back(std::move(entry));
        }
    }
    for (const auto& [name, value] : extra)
        if (overrides.count(name)) entries.push_back(name + "=" + value), overrides.erase(name);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Every child still alive, so that whatever way the host ends (std::exit from any thread included) its
// children end with it. Never destroyed: the exit handler may run while other statics are going.
struct LiveChildren {
    std::mutex mutex;
    std::vector<ChildProcess*> children;
};

LiveChildren& live_children() {
    static LiveChildren* registry = [] {
        auto* created = new LiveChildren;
        std::atexit([] {
            std::lock_guard lock(live_children().mutex);
            for (auto* child : live_children().children) (void)child->terminate();
        });
        return created;
    }();
    return *registry;
}

}  // namespace

ChildPipe::~ChildPipe() {
    if (m_fd >= 0) ::close(m_fd);
}

Result<std::size_t> ChildPipe::read(std::span<char> buffer) {
    for (;;) {
        ssize_t count = ::read(m_fd, buffer.data(), buffer.size());
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) return fail(os_error(errno));
    }
}

ChildProcess::ChildProcess(int pid, int pidfd, int out_fd, int err_fd)
    : m_pid(pid), m_pidfd(pidfd), m_stdout(std::make_unique<ChildPipe>(out_fd)),
      m_stderr(std::make_unique<ChildPipe>(err_fd)) {
    std::lock_guard lock(live_children().mutex);
    live_children().children.push_back(this);
}

ChildProcess::~ChildProcess() {
    {
        std::lock_guard lock(live_children().mutex);
        std::erase(live_children().children, this);
    }
    // An end nobody collected is collected now so that no zombie stays behind.
    {
        std::lock_guard lock(m_mutex);
        if (!m_status) (void)collect_locked();
    }
    if (m_pidfd >= 0) ::close(m_pidfd);
}

Result<std::shared_ptr<ChildProcess>> ChildProcess::spawn(const SpawnOptions& options) {
    int out_pipe[2] = {-1, -1};
    int err_pipe[2] = {-1, -1};
    // Every descriptor the host makes here is close-on-exec; the child gets only its two pipe ends.
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return fail(os_error(errno));
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        int error = errno;
        close_fd(out_pipe[0]), close_fd(out_pipe[1]);
        return fail(os_error(error));
    }
    auto close_all = [&] {
        close_fd(out_pipe[0]), close_fd(out_pipe[1]), close_fd(err_pipe[0]), close_fd(err_pipe[1]);
    };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    // Descriptors other libraries opened without close-on-exec must not reach the child either.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t empty_mask, all_signals;
    sigemptyset(&empty_mask);
    sigfillset(&all_signals);
    posix_spawnattr_setsigmask(&attributes, &empty_mask);
    posix_spawnattr_setsigdefault(&attributes, &all_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv_texts{options.program.string()};
    argv_texts.insert(argv_texts.end(), options.args.begin(), options.args.end());
    auto env_texts = child_environment(options.extra_env);
    auto argv = pointers(argv_texts);
    auto envp = pointers(env_texts);

    pid_t pid = -1;
    int spawned = posix_spawn(&pid, options.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        close_all();
        return fail(os_error(spawned));
    }
    close_fd(out_pipe[1]);
    close_fd(err_pipe[1]);

    // The child stays a zombie until collected here, so its id cannot be reused before the handle exists.
    int pidfd = open_pidfd(pid);
    if (pidfd < 0) {
        int error = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        close_all();
        return fail(os_error(error));
    }
    return std::shared_ptr<ChildProcess>(new ChildProcess(pid, pidfd, out_pipe[0], err_pipe[0]));
}

Result<std::optional<ExitStatus>> ChildProcess::collect_locked() {
    if (m_status) return m_status;
    siginfo_t info{};
    for (;;) {
        if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd), &info, WEXITED | WNOHANG) == 0) break;
        if (errno != EINTR) return fail(os_error(errno));
    }
    if (info.si_pid == 0) return std::optional<ExitStatus>{};
    ExitStatus status;
    if (info.si_code == CLD_EXITED) status.code = static_cast<std::int32_t>(info.si_status);
    m_status = status;
    return m_status;
}

Result<ExitStatus> ChildProcess::wait() {
    for (;;) {
        // The process handle becomes readable when the child ends; no lock is held while waiting.
        pollfd entry{m_pidfd, POLLIN, 0};
        int ready = ::poll(&entry, 1, -1);
        if (ready < 0 && errno != EINTR) return fail(os_error(errno));
        std::lock_guard lock(m_mutex);
        auto collected = collect_locked();
        if (!collected) return collected.failure();
        if (*collected) return **collected;
    }
}

Result<std::optional<ExitStatus>> ChildProcess::try_wait() {
    std::lock_guard lock(m_mutex);
    return collect_locked();
}

Result<void> ChildProcess::terminate() {
    std::lock_guard lock(m_mutex);
    if (m_status) return ok();
    // Signalled through the process handle: it can only ever reach this child.
    if (signal_pidfd(m_pidfd, SIGKILL) != 0 && errno != ESRCH) return fail(os_error(errno));
    return ok();
}

}  // namespace velko::platform
