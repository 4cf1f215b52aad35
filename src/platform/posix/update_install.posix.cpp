#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/text.h"
#include "platform/system.h"
#include "platform/update_install.h"

extern char** environ;

namespace velko::platform {

namespace {

std::string os_error(int error) { return std::generic_category().message(error); }

// A new file in the temp folder, created exclusively under a random name; it stays after the process ends
// because the installer reads it after the host is gone.
Result<std::string> write_package_file(std::span<const std::uint8_t> bytes, const std::string& extension) {
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    std::string name = (folder / ("velko-update-XXXXXX" + extension)).string();
    int fd = mkostemps(name.data(), static_cast<int>(extension.size()), O_CLOEXEC);
    if (fd < 0) return fail(format("创建临时文件失败: {}", os_error(errno)));
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) {
            int code = errno;
            ::close(fd);
            ::unlink(name.c_str());
            return fail(format("写入文件失败: {}", os_error(code)));
        }
        written += static_cast<std::size_t>(step);
    }
    // The desktop's installer may run as another user (through its privilege helper): let it read the file.
    ::fchmod(fd, 0644);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(name.c_str());
        return fail(format("写入文件失败: {}", os_error(errno)));
    }
    return name;
}

// The opener hands the file to the desktop's installer and returns; one that fails (no handler for the
// package, exit 3 or 4) does so at once. Still running after this long counts as started.
constexpr auto opener_wait = std::chrono::seconds(2);

// The program's file: a path as it is, a bare name searched in PATH. Looked up before the host cleans up
// for its exit, so a missing program costs nothing.
Result<std::string> resolve_program(const std::string& program) {
    if (program.empty()) return fail("no installer program");
    if (program.find('/') != std::string::npos) {
        if (::access(program.c_str(), X_OK) != 0) return fail(format("{}: {}", program, os_error(errno)));
        return program;
    }
    auto path = get_env_var("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    std::size_t begin = 0;
    while (begin <= path.size()) {
        auto end = path.find(':', begin);
        if (end == std::string::npos) end = path.size();
        std::string folder = path.substr(begin, end - begin);
        if (folder.empty()) folder = ".";
        std::string candidate = folder + "/" + program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return fail(format("{}: {}", program, os_error(ENOENT)));
}

// Started the way the opener starts its launcher: standard streams on /dev/null, no descriptor from 3 on
// (the hub's sockets are not close-on-exec), default signal handling. Waited for a short while: an opener
// that exits with a failure started nothing, and the host must not end for it.
Result<void> start_installer(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all_signals, unblocked;
    sigfillset(&all_signals);
    sigemptyset(&unblocked);
    posix_spawnattr_setsigdefault(&attributes, &all_signals);
    posix_spawnattr_setsigmask(&attributes, &unblocked);
    // Its own session: the installer outlives the host and must not get the host's terminal signals.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return fail(format("{}: {}", args[0], os_error(error)));

    auto deadline = std::chrono::steady_clock::now() + opener_wait;
    int status = 0;
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return ok();  // reaped elsewhere: nothing says it failed
        // Still running: the installer has the file; the host ends and leaves it to the system.
        if (std::chrono::steady_clock::now() >= deadline) return ok();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ok();
    if (WIFEXITED(status)) return fail(format("{} exited with code {}", args[0], WEXITSTATUS(status)));
    return fail(format("{} was ended by signal {}", args[0], WTERMSIG(status)));
}

// The program that receives a Debian package: the desktop's handler of the file (its software installer)
// through the URI launcher. Test builds may name another program, so the end-to-end tests see the start.
std::vector<std::string> debian_installer_command(const std::string& file) {
#ifdef VELKO_TEST_HOOKS
    if (auto program = get_env_var("VELKO_TEST_INSTALLER"); program && !program->empty()) return {*program, file};
#endif
    return {"xdg-open", file};
}

}  // namespace

Result<void> start_package_installer(std::span<const std::uint8_t> bytes, const std::vector<std::string>& app_args,
                                     const std::function<void()>& before_start) {
    (void)app_args;  // a Debian package takes no arguments of the application
    auto kind = package_kind(bytes);
    if (!kind) return kind.failure();
    if (*kind != PackageKind::debian_package)
        return fail(format("a {} package cannot be installed on this system", package_extension(*kind)));
    auto file = write_package_file(bytes, package_extension(*kind));
    if (!file) return file.failure();
    auto command = debian_installer_command(*file);
    auto program = resolve_program(command[0]);
    if (!program) {
        ::unlink(file->c_str());
        return program.failure();
    }
    if (before_start) before_start();
    if (auto started = start_installer(*program, command); !started) {
        ::unlink(file->c_str());
        return started;
    }
    return ok();
}

std::string updater_target() { return "linux-x86_64"; }

}  // namespace velko::platform
