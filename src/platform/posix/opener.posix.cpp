#include "platform/opener.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/text.h"

extern char** environ;

namespace velko::platform {

namespace {

struct Launch {
    bool not_found = false;
    Result<void> outcome;
};

// How a finished launcher ended: nothing when it succeeded, else why not.
Result<void> launcher_outcome(const std::string& launcher, int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ok();
    if (WIFEXITED(status)) return fail(format("{} exited with code {}", launcher, WEXITSTATUS(status)));
    return fail(format("{} was ended by signal {}", launcher, WTERMSIG(status)));
}

Launch run_launcher(const std::vector<std::string>& args, std::chrono::milliseconds wait) {
    // An argument reaches the launcher cut at its first NUL: it would open something else than was asked.
    for (const auto& arg : args)
        if (arg.find('\0') != std::string::npos)
            return {false, fail(format("{}: an argument holds a NUL character", args[0]))};
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The handler the launcher starts inherits these: keep it off the host's output and descriptors.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Threads of the host may block signals; the launcher and its handler start with none blocked.
    sigset_t unblocked;
    sigemptyset(&unblocked);
    posix_spawnattr_setsigmask(&attributes, &unblocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return {error == ENOENT, fail(format("{}: {}", args[0], std::generic_category().message(error)))};

    auto deadline = std::chrono::steady_clock::now() + wait;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR)
            return {false, fail(format("{}: {}", args[0], std::generic_category().message(errno)))};
        if (std::chrono::steady_clock::now() >= deadline) {
            // Still running: it runs the handler it found. Reap it when it ends, and tell a failure then.
            std::thread([pid, launcher = args[0]] {
                int late = 0;
                while (waitpid(pid, &late, 0) < 0) {
                    if (errno != EINTR) return;
                }
                // This layer has no log of its own: the line goes straight to standard error, whole.
                if (auto outcome = launcher_outcome(launcher, late); !outcome) {
                    const std::string line = format("[系统] 打开失败（启动器在等待之后结束）: {}\n", outcome.error());
                    std::fwrite(line.data(), 1, line.size(), stderr);
                    std::fflush(stderr);
                }
            }).detach();
            return {false, ok()};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {false, launcher_outcome(args[0], status)};
}

// The desktop's URI launcher: xdg-open, or gio where xdg-open is not installed.
Result<void> launch_uri(const std::string& target, std::chrono::milliseconds wait) {
    Launch xdg = run_launcher({"xdg-open", target}, wait);
    if (!xdg.not_found) return xdg.outcome;
    Launch gio = run_launcher({"gio", "open", target}, wait);
    if (!gio.not_found) return gio.outcome;
    return fail("no URI launcher found (xdg-open, gio)");
}

// The path made absolute without throwing: the working folder may be gone, and then the path stays as given.
std::filesystem::path absolute_path(const std::filesystem::path& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute;
}

// A file URI of an absolute path, every byte outside the unreserved set and "/" percent-encoded (also
// the "," that dbus-send would take for an array separator).
std::string file_uri(const std::filesystem::path& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path.string()) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 0xF]);
        }
    }
    return uri;
}

}  // namespace

Result<void> open_url(const std::string& url, std::chrono::milliseconds wait) { return launch_uri(url, wait); }

Result<void> reveal_folder(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
    // The freedesktop file-manager interface; --print-reply makes dbus-send fail when nobody answers.
    std::string items = "array:string:" + file_uri(absolute_path(folder));
    return run_launcher({"dbus-send", "--session", "--print-reply", "--reply-timeout=1500",
                         "--dest=org.freedesktop.FileManager1", "--type=method_call", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1.ShowItems", items, "string:"},
                        wait)
        .outcome;
}

Result<void> explore_folder(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
    // As a URI the argument can never be taken for a launcher option.
    return launch_uri(file_uri(absolute_path(folder)), wait);
}

}  // namespace velko::platform
