#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/posix/file_descriptor.h"
#include "support/file_size_limit.h"
#include "support/not_ordinary_files.h"
#include "support/temp_folder.h"

namespace velko::testing {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
    return names;
}

TEST(WriteFileAtomic, ReplacesTheTargetWholeAndLeavesNoTempFile) {
    TempFolder folder;
    auto target = folder / "index.json";
    write_file(target, "old content that is longer");
    // A file in the temp base's place (another writer's, or an older build's leftover) is never touched.
    write_file(folder / "index.tmp", "someone else's");
    ASSERT_TRUE(platform::write_file_atomic(target, folder / "index.tmp", bytes_of("new")));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(read_file(folder / "index.tmp"), "someone else's");
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"index.json", "index.tmp"}));
}

TEST(WriteFileAtomic, TwoWritersOfOneTargetNeverShareATempFile) {
    TempFolder folder;
    auto target = folder / "index.json";
    std::atomic<int> failures{0};
    auto writer = [&](char fill) {
        for (int i = 0; i < 200; ++i) {
            std::string text(static_cast<std::size_t>(1000 + i), fill);
            if (!platform::write_file_atomic(target, folder / "index.tmp", bytes_of(text))) ++failures;
        }
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // Whichever came last, the file is one writer's text whole.
    std::string last = read_file(target);
    EXPECT_EQ(last.size(), 1199u);
    EXPECT_EQ(last.find_first_not_of(last[0]), std::string::npos);
    EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"index.json"});
}

TEST(WriteFileAtomic, EachFailedStepNamesItselfKeepsTheTargetAndRemovesItsTempFile) {
    TempFolder folder;
    auto target = folder / "a.json";
    write_file(target, "old");

    auto create = platform::write_file_atomic(target, folder / "missing" / "a.tmp", bytes_of("new"));
    ASSERT_FALSE(create);
    EXPECT_TRUE(create.error().starts_with("创建临时文件失败: ")) << create.error();

    // Renaming a file over a non-empty folder fails even for root.
    auto folder_target = folder / "dir.json";
    fs::create_directories(folder_target / "inside");
    auto rename = platform::write_file_atomic(folder_target, folder / "dir.tmp", bytes_of("new"));
    ASSERT_FALSE(rename);
    EXPECT_TRUE(rename.error().starts_with("重命名文件失败: ")) << rename.error();

    {
        FileSizeLimit full(2);
        auto write = platform::write_file_atomic(target, folder / "a.tmp", bytes_of("new"));
        ASSERT_FALSE(write);
        EXPECT_TRUE(write.error().starts_with("写入文件失败: ")) << write.error();
    }
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"a.json", "dir.json"}));
}

TEST(FolderLock, OneHolderAtATimeAndTheWaitIsBounded) {
    TempFolder folder;
    auto held = platform::FolderLock::acquire(folder.path(), std::chrono::seconds(5));
    ASSERT_TRUE(held) << held.error();
    // A second handle, as another process has, waits and then gives up.
    auto second = platform::FolderLock::acquire(folder.path(), std::chrono::milliseconds(50));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "等待超时");
    {
        auto released = std::move(*held);
    }
    EXPECT_TRUE(platform::FolderLock::acquire(folder.path(), std::chrono::milliseconds(0)));
    EXPECT_FALSE(platform::FolderLock::acquire(folder / "missing", std::chrono::milliseconds(0)));
}

// The descriptors of this process open on `path`, each with whether it is open for writing.
std::vector<bool> open_for_writing(const fs::path& path) {
    std::vector<bool> found;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(fd.path(), error) != path) continue;
        std::string info = read_file(fs::path("/proc/self/fdinfo") / fd.path().filename());
        auto flags = std::stoi(info.substr(info.find("flags:") + 6), nullptr, 8);
        found.push_back((flags & O_ACCMODE) != O_RDONLY);
    }
    return found;
}

TEST(FolderLock, IsHeldOnALockFileOpenedForWritingAndStillOnTheFolderForEarlierBuilds) {
    TempFolder folder;
    auto lock_file = folder / ".lock";
    {
        auto held = platform::FolderLock::acquire(folder.path(), std::chrono::seconds(5));
        ASSERT_TRUE(held) << held.error();
        // A network file system grants an exclusive lock only on a file opened for writing.
        EXPECT_EQ(open_for_writing(lock_file), std::vector<bool>{true});
        int other = ::open(lock_file.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(errno, EWOULDBLOCK);
        ::close(other);
        // A copy of an earlier build locks the folder itself.
        int earlier = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_NE(::flock(earlier, LOCK_EX | LOCK_NB), 0);
        ::close(earlier);
    }
    int earlier = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(earlier, LOCK_EX | LOCK_NB), 0);
    auto waiting = platform::FolderLock::acquire(folder.path(), std::chrono::milliseconds(50));
    ASSERT_FALSE(waiting);
    EXPECT_EQ(waiting.error(), "等待超时");
    ::close(earlier);
    EXPECT_TRUE(platform::FolderLock::acquire(folder.path(), std::chrono::milliseconds(0)));
}

// As a network file system does: every exclusive lock on a folder is refused; files lock as usual.
int refuse_folder_locks(int fd, int operation) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EBADF;
        return -1;
    }
    return ::flock(fd, operation);
}

TEST(FolderLock, AFolderLockTheFileSystemRefusesLeavesTheLockFilesLock) {
    platform::posix::flock_call = refuse_folder_locks;
    struct Restore {
        ~Restore() { platform::posix::flock_call = ::flock; }
    } restore;
    TempFolder folder;
    auto held = platform::FolderLock::acquire(folder.path(), std::chrono::seconds(5));
    ASSERT_TRUE(held) << held.error();
    // The lock file alone still keeps a second holder out.
    auto second = platform::FolderLock::acquire(folder.path(), std::chrono::milliseconds(50));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "等待超时");
}

TEST(ReadFileBytes, ReadsOrdinaryFilesWithinTheirBoundAndRefusesEverythingElseUnread) {
    TempFolder folder;
    std::string binary("\x00\xff\x01", 3);
    write_file(folder / "b", binary);
    write_file(folder / "over", std::string(101, 'x'));
    write_file(folder / "at", std::string(100, 'x'));
    make_fifo(folder / "fifo");
    fs::create_symlink("/dev/zero", folder / "zero-link");
    fs::create_symlink(folder / "fifo", folder / "fifo-link");
    fs::create_symlink(folder / "b", folder / "b-link");
    fs::create_directory(folder / "dir");
    struct Case {
        const char* name;
        std::string answer;  // the bytes, or "!" and the failure text
    };
    const Case cases[] = {
        {"b", binary},
        {"b-link", binary},  // a link to an ordinary file is the file
        {"at", std::string(100, 'x')},
        {"over", "!larger than 100 bytes"},
        {"fifo", "!not an ordinary file"},
        {"fifo-link", "!not an ordinary file"},
        {"zero-link", "!not an ordinary file"},
        {"dir", "!not an ordinary file"},
        {"missing", "!No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Result<std::string>> read;
        auto path = folder / c.name;
        ASSERT_TRUE(ends_within(
            std::chrono::seconds(10), [&] { read = platform::read_file_bytes(path, 100); },
            [&] { free_fifo_reader(folder / "fifo"); }));
        if (c.answer.starts_with("!")) {
            ASSERT_FALSE(*read);
            EXPECT_EQ(read->error(), c.answer.substr(1));
        } else {
            ASSERT_TRUE(*read) << read->error();
            EXPECT_EQ(**read, c.answer);
        }
    }
}

TEST(ReadFileBytes, AFileThatGrowsPastTheBoundWhileReadIsRefused) {
    // A kernel file reports no size and still has bytes: the bound holds on what is read, not on the size.
    auto status = platform::read_file_bytes("/proc/self/status", 10);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "larger than 10 bytes");
    EXPECT_TRUE(platform::read_file_bytes("/proc/self/status", 1u << 20));
}

TEST(MappedFile, MapsOrdinaryFilesWithinTheirBoundAndNothingElse) {
    TempFolder folder;
    write_file(folder / "f", "mapped");
    write_file(folder / "empty", "");
    make_fifo(folder / "fifo");
    fs::create_symlink("/dev/zero", folder / "zero-link");
    auto mapped = platform::MappedFile::open(folder / "f", 6);
    ASSERT_TRUE(mapped);
    auto bytes = (*mapped)->bytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "mapped");
    EXPECT_TRUE((*platform::MappedFile::open(folder / "empty", 6))->bytes().empty());
    EXPECT_EQ(platform::MappedFile::open(folder / "f", 5).error(), "larger than 5 bytes");
    EXPECT_FALSE(platform::MappedFile::open(folder / "missing", 6));
    for (const char* name : {"fifo", "zero-link", "."}) {
        SCOPED_TRACE(name);
        std::optional<Result<std::unique_ptr<platform::MappedFile>>> opened;
        ASSERT_TRUE(ends_within(
            std::chrono::seconds(10), [&] { opened = platform::MappedFile::open(folder / name, 6); },
            [&] { free_fifo_reader(folder / "fifo"); }));
        ASSERT_FALSE(*opened);
        EXPECT_EQ(opened->error(), "not an ordinary file");
    }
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
