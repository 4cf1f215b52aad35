// Files as the stores need them: whole-file replacement and read-only mapping.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "lib/result.h"

namespace velko::platform {

// The replace-whole-file rule: write to a temp file beside the target, flush to disk, rename over target.
// The temp file is named after temp_base with a part of its own ("index.tmp" is written as
// "index.<unique>.tmp"), so two writers of one target (two copies of the application) never share one.
// Failure texts: "创建临时文件失败: {}", "写入文件失败: {}", "重命名文件失败: {}". A failed step removes the
// temp file it created; the target keeps its old content.
Result<void> write_file_atomic(const std::filesystem::path& target, const std::filesystem::path& temp_base,
                               std::span<const std::uint8_t> bytes);

// From now on a write past the process's file-size limit (a quota, `ulimit -f`) fails with "File too large"
// as a write to a full disk fails, instead of ending the process on the spot with a temp file left behind.
void fail_writes_past_size_limit();

// Whether `file` is one of the temp files write_file_atomic names after `temp_base`: what a write that was
// killed before its rename leaves behind.
bool is_temp_file_of(const std::filesystem::path& file, const std::filesystem::path& temp_base);

// An exclusive advisory lock on a folder, held for as long as the value lives, so that two processes (or
// two handles in one) take turns at a read-modify-write of the folder's files. Only cooperating code
// that takes the same lock is kept out. It is taken on the folder's lock file ".lock", opened for writing
// (a network file system grants an exclusive lock on nothing else), and on the folder itself where the
// file system allows it, as earlier builds lock only the folder.
class FolderLock {
public:
    // Waits for the lock at most `patience`; failure texts: the system's message, or "等待超时" when
    // another holder kept it longer than that.
    static Result<FolderLock> acquire(const std::filesystem::path& folder, std::chrono::milliseconds patience);
    FolderLock(FolderLock&& other) noexcept
        : m_folder_fd(std::exchange(other.m_folder_fd, -1)), m_file_fd(std::exchange(other.m_file_fd, -1)) {}
    FolderLock& operator=(FolderLock&&) = delete;
    FolderLock(const FolderLock&) = delete;
    ~FolderLock();

private:
    FolderLock(int folder_fd, int file_fd) : m_folder_fd(folder_fd), m_file_fd(file_fd) {}
    int m_folder_fd;
    int m_file_fd;  // -1 where the lock file cannot be made (a folder this user may only read)
};

// The one way the host reads a file: the whole of an ordinary file of at most `max_bytes`, a bound that fits
// the kind of file. Opening never waits, so a FIFO or a device in the file's place cannot hang the caller;
// anything that is not an ordinary file (a FIFO, a device, a folder, a link to one) and a larger file are
// refused unread: "not an ordinary file", "larger than {} bytes"; other failures give the system's message.
// A link to an ordinary file is read as the file: links in a user's folders are theirs to make.
Result<std::string> read_file_bytes(const std::filesystem::path& path, std::uint64_t max_bytes);

// A file mapped read-only for as long as the value lives; opened as read_file_bytes opens, with its rules
// and failure texts.
class MappedFile {
public:
    static Result<std::unique_ptr<MappedFile>> open(const std::filesystem::path& path, std::uint64_t max_bytes);
    ~MappedFile();
    std::span<const std::uint8_t> bytes() const { return {m_data, m_size}; }

    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

private:
    MappedFile(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// Restricts a file or folder to its owner (0600 / 0700 here; ACLs on Windows).
Result<void> restrict_to_owner(const std::filesystem::path& path);

}  // namespace velko::platform
