// Child processes as the hub needs them: started with piped standard output and standard error, the
// standard input inherited and no other descriptor passed on; their end watched through a process handle
// that always names this child, never a process id the system may have given to someone else since.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lib/result.h"

namespace velko::platform {

struct SpawnOptions {
    std::filesystem::path program;
    std::vector<std::string> args;  // after the program itself
    // Added to (or replacing in) the host's own environment.
    std::vector<std::pair<std::string, std::string>> extra_env;
};

// The read end of a child's output pipe; closed when the value goes.
class ChildPipe {
public:
    explicit ChildPipe(int fd) : m_fd(fd) {}
    ~ChildPipe();
    // Bytes read into buffer; 0 at the end of the stream.
    Result<std::size_t> read(std::span<char> buffer);

    ChildPipe(const ChildPipe&) = delete;
    ChildPipe& operator=(const ChildPipe&) = delete;

private:
    int m_fd;
};

// How a child ended: its exit code, or none when a signal ended it.
struct ExitStatus {
    std::optional<std::int32_t> code;
};

class ChildProcess {
public:
    static Result<std::shared_ptr<ChildProcess>> spawn(const SpawnOptions& options);
    ~ChildProcess();

    std::unique_ptr<ChildPipe> take_stdout() { return std::move(m_stdout); }
    std::unique_ptr<ChildPipe> take_stderr() { return std::move(m_stderr); }

    // Blocks until the child has ended; the failure text when the wait itself fails. Any number of
    // threads may wait, check and terminate at the same time: the end is collected once and remembered.
    Result<ExitStatus> wait();
    // None while the child still runs.
    Result<std::optional<ExitStatus>> try_wait();
    // Ends the child at once (SIGKILL here); a child that has already ended is left alone.
    Result<void> terminate();
    std::int64_t id() const { return m_pid; }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

private:
    ChildProcess(int pid, int pidfd, int out_fd, int err_fd);
    Result<std::optional<ExitStatus>> collect_locked();

    int m_pid;
    int m_pidfd;
    std::mutex m_mutex;  // guards the collection of the end
    std::optional<ExitStatus> m_status;
    std::unique_ptr<ChildPipe> m_stdout;
    std::unique_ptr<ChildPipe> m_stderr;
};

}  // namespace velko::platform
