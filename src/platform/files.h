// Files as the stores need them: whole-file replacement and read-only mapping.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace velko::platform {

// The replace-whole-file rule: write to temp_path (truncating it), flush to disk, rename over target.
// Failure texts: "创建临时文件失败: {}", "写入文件失败: {}", "重命名文件失败: {}". A failed step leaves the
// temporary file; the target keeps its old content.
Result<void> write_file_atomic(const std::filesystem::path& target, const std::filesystem::path& temp_path,
                               std::span<const std::uint8_t> bytes);

// Whole file as bytes; the failure text is the system's message.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

// A file mapped read-only for as long as the value lives.
class MappedFile {
public:
    static Result<std::unique_ptr<MappedFile>> open(const std::filesystem::path& path);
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
