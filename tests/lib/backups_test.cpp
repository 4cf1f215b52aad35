#include <gtest/gtest.h>

#include <map>

#include "lib/backups.h"
#include "support/temp_folder.h"

namespace velko::testing {
namespace {

namespace fs = std::filesystem;

TEST(KeepAside, TheNewestBackupComesFirstAndOnlyAFullRowLosesItsOldest) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> before;  // backup name -> content; the file itself holds "new"
        std::map<std::string, std::string> after;
    };
    const Case cases[] = {
        {"no backup yet", {}, {{"f.bak", "new"}}},
        {"one older backup moves down", {{"f.bak", "1"}}, {{"f.bak", "new"}, {"f.bak.2", "1"}}},
        {"a gap stops the moving", {{"f.bak", "1"}, {"f.bak.3", "3"}},
         {{"f.bak", "new"}, {"f.bak.2", "1"}, {"f.bak.3", "3"}}},
        {"a full row loses its oldest", {{"f.bak", "1"}, {"f.bak.2", "2"}, {"f.bak.3", "3"}},
         {{"f.bak", "new"}, {"f.bak.2", "1"}, {"f.bak.3", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        write_file(folder / "f", "new");
        for (const auto& [name, content] : c.before) write_file(folder / name, content);
        auto kept = keep_aside(folder / "f");
        ASSERT_TRUE(kept) << kept.error();
        EXPECT_EQ(*kept, folder / "f.bak");
        std::map<std::string, std::string> after;
        for (const auto& item : fs::directory_iterator(folder.path()))
            after[item.path().filename().string()] = read_file(item.path());
        EXPECT_EQ(after, c.after);
    }
}

TEST(KeepAside, WhatCannotMakeRoomLeavesEverythingWhereItIs) {
    TempFolder folder;
    write_file(folder / "f", "new");
    write_file(folder / "f.bak", "1");
    write_file(folder / "f.bak.2", "2");
    // Not a backup of ours: a folder with something in it is never removed to make room.
    fs::create_directories(folder / "f.bak.3" / "inside");
    EXPECT_FALSE(keep_aside(folder / "f"));
    EXPECT_EQ(read_file(folder / "f"), "new");
    EXPECT_EQ(read_file(folder / "f.bak"), "1");
    EXPECT_EQ(read_file(folder / "f.bak.2"), "2");
    EXPECT_TRUE(fs::exists(folder / "f.bak.3" / "inside"));

    EXPECT_FALSE(keep_aside(folder / "missing"));
    EXPECT_FALSE(fs::exists(folder / "missing.bak"));
}

}  // namespace
}  // namespace velko::testing
