#include "platform/files.h"

#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>
#include <thread>

#include "lib/text.h"
#include "platform/posix/file_descriptor.h"

namespace velko::platform {

using posix::FileDescriptor;
using posix::open_retrying;
using posix::system_message;
using posix::write_all;

namespace {

// Makes the rename itself durable; a folder that cannot be synced does not undo the replacement.
void sync_folder_of(const std::filesystem::path& path) {
    auto folder = path.parent_path();
    if (folder.empty()) folder = ".";
    FileDescriptor dir(open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) ::fsync(dir.fd);
}

constexpr std::size_t k_unique_part_size = 16;

// "index.tmp" becomes "index.<16 hex digits>.tmp" beside it.
std::filesystem::path unique_temp_path(const std::filesystem::path& temp_base) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char part[k_unique_part_size + 1];
    std::snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(random()));
    auto name = temp_base.stem().string() + "." + part + temp_base.extension().string();
    return temp_base.parent_path() / name;
}

}  // namespace

bool is_temp_file_of(const std::filesystem::path& file, const std::filesystem::path& temp_base) {
    if (file.parent_path() != temp_base.parent_path()) return false;
    auto name = file.filename().string();
    auto head = temp_base.stem().string() + ".";
    auto tail = temp_base.extension().string();
    if (name.size() != head.size() + k_unique_part_size + tail.size() || !name.starts_with(head) ||
        !name.ends_with(tail))
        return false;
    auto part = std::string_view(name).substr(head.size(), k_unique_part_size);
    return std::all_of(part.begin(), part.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Result<void> write_file_atomic(const std::filesystem::path& target, const std::filesystem::path& temp_base,
                               std::span<const std::uint8_t> bytes) {
    // O_EXCL on a random name: a clash (or a file an attacker placed there) picks another name instead of
    // writing through it.
    std::filesystem::path temp_path;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp_path = unique_temp_path(temp_base);
        fd = open_retrying(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(format("创建临时文件失败: {}", system_message(errno)));
    FileDescriptor temp(fd);
    // Whatever fails after the temp file exists takes it away again: a full disk must not leave a
    // 0-byte file behind at every attempt.
    auto failed = [&](const char* step) {
        std::string text = format("{}: {}", step, system_message(errno));
        ::unlink(temp_path.c_str());
        return fail(std::move(text));
    };
    if (!write_all(temp.fd, bytes) || ::fsync(temp.fd) != 0) return failed("写入文件失败");
    if (::rename(temp_path.c_str(), target.c_str()) != 0) return failed("重命名文件失败");
    sync_folder_of(target);
    return ok();
}

void fail_writes_past_size_limit() { ::signal(SIGXFSZ, SIG_IGN); }

Result<FolderLock> FolderLock::acquire(const std::filesystem::path& folder, std::chrono::milliseconds patience) {
    int folder_fd = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return fail(system_message(errno));
    int file_fd = open_retrying((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // In a folder this user may only read nothing is written either: the folder's own lock serves.
    if (file_fd < 0 && errno != EACCES && errno != EROFS && errno != EPERM) {
        int error = errno;
        ::close(folder_fd);
        return fail(system_message(error));
    }
    FolderLock lock(folder_fd, file_fd);
    // Polled rather than blocking, so that a holder that hangs (a stopped process) cannot hang this one. The
    // lock file first, then the folder: a copy of an earlier build holds only the folder and never waits for
    // the file, so the two never wait for each other.
    auto deadline = std::chrono::steady_clock::now() + patience;
    auto take = [&](int fd, bool needed) -> Result<void> {
        for (;;) {
            if (posix::flock_call(fd, LOCK_EX | LOCK_NB) == 0) return ok();
            if (errno != EWOULDBLOCK && errno != EINTR) {
                // A network file system refuses an exclusive lock on a folder (EBADF); the file's lock holds.
                if (!needed) return ok();
                return fail(system_message(errno));
            }
            if (std::chrono::steady_clock::now() >= deadline) return fail("等待超时");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    if (file_fd >= 0)
        if (auto taken = take(file_fd, true); !taken) return taken.failure();
    if (auto taken = take(folder_fd, file_fd < 0); !taken) return taken.failure();
    return lock;
}

FolderLock::~FolderLock() {
    // Closing the descriptors releases the locks.
    if (m_folder_fd >= 0) ::close(m_folder_fd);
    if (m_file_fd >= 0) ::close(m_file_fd);
}

namespace posix {

int (*flock_call)(int fd, int operation) = ::flock;

Result<OrdinaryFile> open_ordinary_file(const char* path, LinkRule links, std::uint64_t max_bytes, int* system_error) {
    if (system_error) *system_error = 0;
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == LinkRule::refuse ? O_NOFOLLOW : 0);
    FileDescriptor file(open_retrying(path, flags));
    if (file.fd < 0) {
        if (system_error) *system_error = errno;
        return fail(system_message(errno));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return fail(system_message(errno));
    if (!S_ISREG(info.st_mode)) return fail("not an ordinary file");
    auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > max_bytes) return fail(format("larger than {} bytes", max_bytes));
    return OrdinaryFile{std::move(file), size};
}

}  // namespace posix

Result<std::string> read_file_bytes(const std::filesystem::path& path, std::uint64_t max_bytes) {
    auto opened = posix::open_ordinary_file(path.c_str(), posix::LinkRule::follow, max_bytes);
    if (!opened) return opened.failure();
    const int fd = opened->file.fd;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(opened->size));
    // Up to the end of the file, which may have grown since it was opened; never past the bound. The
    // descriptor stays non-blocking: an ordinary file never waits, and a file of a kernel interface that
    // would wait says so instead.
    char buffer[65536];
    for (;;) {
        std::uint64_t room = max_bytes - bytes.size();
        std::size_t wanted = room < sizeof buffer ? static_cast<std::size_t>(room) + 1 : sizeof buffer;
        ssize_t got = ::read(fd, buffer, wanted);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(system_message(errno));
        }
        if (got == 0) break;
        if (static_cast<std::uint64_t>(got) > room) return fail(format("larger than {} bytes", max_bytes));
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

Result<std::unique_ptr<MappedFile>> MappedFile::open(const std::filesystem::path& path, std::uint64_t max_bytes) {
    auto opened = posix::open_ordinary_file(path.c_str(), posix::LinkRule::follow, max_bytes);
    if (!opened) return opened.failure();
    auto size = static_cast<std::size_t>(opened->size);
    // An empty file cannot be mapped; it is simply an empty view.
    if (size == 0) return std::unique_ptr<MappedFile>(new MappedFile(nullptr, 0));
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, opened->file.fd, 0);
    if (data == MAP_FAILED) return fail(system_message(errno));
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<const std::uint8_t*>(data), size));
}

MappedFile::~MappedFile() {
    if (m_data) ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
}

Result<void> restrict_to_owner(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return fail(system_message(errno));
    // chmod would follow a link to whatever it points at.
    if (S_ISLNK(info.st_mode)) return fail(system_message(ELOOP));
    mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
    if ((info.st_mode & 07777) == wanted) return ok();
    if (::chmod(path.c_str(), wanted) != 0) return fail(system_message(errno));
    return ok();
}

}  // namespace velko::platform
