#include "platform/files.h"

#include <sys/mman.h>
#include <sys/stat.h>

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

}  // namespace

Result<void> write_file_atomic(const std::filesystem::path& target, const std::filesystem::path& temp_path,
                               std::span<const std::uint8_t> bytes) {
    FileDescriptor temp(open_retrying(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (temp.fd < 0) return fail(format("创建临时文件失败: {}", system_message(errno)));
    if (!write_all(temp.fd, bytes) || ::fsync(temp.fd) != 0)
        return fail(format("写入文件失败: {}", system_message(errno)));
    if (::rename(temp_path.c_str(), target.c_str()) != 0)
        return fail(format("重命名文件失败: {}", system_message(errno)));
    sync_folder_of(target);
    return ok();
}

Result<std::string> read_file_bytes(const std::filesystem::path& path) {
    FileDescriptor file(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) return fail(system_message(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return fail(system_message(errno));
    if (S_ISDIR(info.st_mode)) return fail(system_message(EISDIR));
    std::string bytes;
    if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(file.fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(system_message(errno));
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

Result<std::unique_ptr<MappedFile>> MappedFile::open(const std::filesystem::path& path) {
    FileDescriptor file(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0) return fail(system_message(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return fail(system_message(errno));
    if (!S_ISREG(info.st_mode)) return fail(system_message(EINVAL));
    auto size = static_cast<std::size_t>(info.st_size);
    // An empty file cannot be mapped; it is simply an empty view.
    if (size == 0) return std::unique_ptr<MappedFile>(new MappedFile(nullptr, 0));
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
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
