#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/temp_folder.h"

namespace velko::testing {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(WriteFileAtomic, ReplacesTheTargetWholeAndLeavesNoTempFile) {
    TempFolder folder;
    auto target = folder / "index.json";
    write_file(target, "old content that is longer");
    write_file(folder / "index.tmp", "leftover from an earlier crash, longer than the new text");
    ASSERT_TRUE(platform::write_file_atomic(target, folder / "index.tmp", bytes_of("new")));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_FALSE(fs::exists(folder / "index.tmp"));
}

TEST(WriteFileAtomic, EachFailedStepNamesItselfAndKeepsTheTarget) {
    TempFolder folder;
    auto target = folder / "a.json";
    write_file(target, "old");

    fs::create_directory(folder / "blocked.tmp");
    auto create = platform::write_file_atomic(target, folder / "blocked.tmp", bytes_of("new"));
    ASSERT_FALSE(create);
    EXPECT_TRUE(create.error().starts_with("创建临时文件失败: ")) << create.error();

    // Renaming a file over a non-empty folder fails even for root.
    auto folder_target = folder / "dir.json";
    fs::create_directories(folder_target / "inside");
    auto rename = platform::write_file_atomic(folder_target, folder / "dir.tmp", bytes_of("new"));
    ASSERT_FALSE(rename);
    EXPECT_TRUE(rename.error().starts_with("重命名文件失败: ")) << rename.error();
    EXPECT_EQ(read_file(folder / "dir.tmp"), "new");  // the temp file stays

    if (fs::exists("/dev/full")) {
        auto write = platform::write_file_atomic(target, "/dev/full", bytes_of("new"));
        ASSERT_FALSE(write);
        EXPECT_TRUE(write.error().starts_with("写入文件失败: ")) << write.error();
    }
    EXPECT_EQ(read_file(target), "old");
}

TEST(ReadFileBytes, ReadsBinaryAndFailsOnMissingFilesAndFolders) {
    TempFolder folder;
    std::string binary("\x00\xff\x01", 3);
    write_file(folder / "b", binary);
    EXPECT_EQ(*platform::read_file_bytes(folder / "b"), binary);
    EXPECT_FALSE(platform::read_file_bytes(folder / "missing"));
    EXPECT_FALSE(platform::read_file_bytes(folder.path()));
}

TEST(MappedFile, MapsContentsAndEmptyFiles) {
    TempFolder folder;
    write_file(folder / "f", "mapped");
    write_file(folder / "empty", "");
    auto mapped = platform::MappedFile::open(folder / "f");
    ASSERT_TRUE(mapped);
    auto bytes = (*mapped)->bytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "mapped");
    EXPECT_TRUE((*platform::MappedFile::open(folder / "empty"))->bytes().empty());
    EXPECT_FALSE(platform::MappedFile::open(folder / "missing"));
    EXPECT_FALSE(platform::MappedFile::open(folder.path()));
}

TEST(RestrictToOwner, FilesAndFoldersButNeverThroughALink) {
    TempFolder folder;
    write_file(folder / "f", "x");
    fs::create_directory(folder / "d");
    fs::permissions(folder / "f", fs::perms::all);
    fs::permissions(folder / "d", fs::perms::all);
    ASSERT_TRUE(platform::restrict_to_owner(folder / "f"));
    ASSERT_TRUE(platform::restrict_to_owner(folder / "d"));
    EXPECT_EQ(fs::status(folder / "f").permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder / "d").permissions() & fs::perms::mask, fs::perms::owner_all);

    write_file(folder / "target", "x");
    fs::permissions(folder / "target", fs::perms::all);
    fs::create_symlink(folder / "target", folder / "link");
    EXPECT_FALSE(platform::restrict_to_owner(folder / "link"));
    EXPECT_EQ(fs::status(folder / "target").permissions() & fs::perms::mask, fs::perms::all);
}

}  // namespace
}  // namespace velko::testing
