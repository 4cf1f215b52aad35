// Small POSIX helpers shared by the file services of this backend.
#pragma once

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include "lib/result.h"

#include <fcntl.h>
#include <unistd.h>

namespace velko::platform::posix {

// The system's message for an errno value.
inline std::string system_message(int error) { return std::system_category().message(error); }

// Closes the descriptor on every path out of a function.
struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int value) : fd(value) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
};

inline int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// An ordinary file opened for reading, and its size when it was opened.
struct OrdinaryFile {
    FileDescriptor file;
    std::uint64_t size = 0;
};

enum class LinkRule { follow, refuse };

// The one way this backend opens a file to read it. Opening never waits: a FIFO without a writer or a device
// would block the calling thread (the UI thread, where the stop signals are read too) for as long as nobody
// writes. Only an ordinary file is kept, checked on the opened descriptor so that nothing can be swapped in
// between; a FIFO, a device, a socket or a folder, or a link to one, is refused unread, and so is a file
// larger than max_bytes. `system_error`, when given, receives the system's errno of a failed open (ENOENT for
// a missing file) and 0 for every other refusal.
Result<OrdinaryFile> open_ordinary_file(const char* path, LinkRule links, std::uint64_t max_bytes,
                                        int* system_error = nullptr);

// The call FolderLock takes its locks with. Tests put a file system's refusals in its place: a network file
// system refuses an exclusive lock on a folder, which no local file system here does.
extern int (*flock_call)(int fd, int operation);

// Writes every byte, resuming after interruptions; false with errno set on failure.
inline bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace velko::platform::posix
