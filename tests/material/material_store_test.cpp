#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "lib/dispatcher.h"
#include "lib/text.h"
#include "material/material_store.h"
#include "support/capture_logs.h"
#include "support/fake_shell.h"
#include "support/file_size_limit.h"
#include "support/not_ordinary_files.h"
#include "support/temp_folder.h"

namespace velko::testing {
namespace {

namespace fs = std::filesystem;

class MaterialStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell = std::make_shared<FakeShell>();
        shell->app_data_folder = data / "app";
    }

    fs::path store() const { return shell->app_data_folder / "materials"; }
    fs::path index_path() const { return store() / "index.json"; }

    Result<JsonValue> call(const std::string& command, const JsonValue& args = JsonValue::object()) {
        std::optional<Result<JsonValue>> answer;
        dispatch_command(shell,
                         Invocation{command, dump_compact(args), "main", [&](Result<JsonValue> r) { answer = r; }});
        if (!answer) return fail("no answer");
        return *answer;
    }

    Result<JsonValue> save(const std::string& id, JsonValue doc = JsonValue::object(),
                           std::optional<std::string> thumbnail = std::nullopt, const std::string& name = "Name") {
        JsonValue args{{"id", id}, {"name", name}, {"mtrType", "other"}, {"doc", std::move(doc)}};
        if (thumbnail) args["thumbnail"] = *thumbnail;
        return call("save_material", args);
    }

    JsonValue list() {
        auto listed = call("list_materials");
        EXPECT_TRUE(listed) << listed.error();
        return listed ? *listed : JsonValue();
    }

    std::vector<std::string> listed_ids() {
        std::vector<std::string> ids;
        for (const auto& entry : list()) ids.push_back(entry["id"]);
        return ids;
    }

    TempFolder data;
    std::shared_ptr<FakeShell> shell;
};

TEST(MaterialId, Rule) {
    struct Case {
        std::string id;
        bool valid;
    };
    for (const auto& c : {Case{std::string(64, 'a'), true}, Case{std::string(65, 'a'), false}, Case{"", false},
                          Case{"a.b", false}, Case{"a b", false}, Case{"a/b", false}, Case{"..", false},
                          Case{"é", false}, Case{"Az09-_", true}, Case{"a\\b", false}})
        EXPECT_EQ(is_valid_material_id(c.id), c.valid) << c.id;
}

TEST_F(MaterialStoreTest, InvalidIdIsRefusedBeforeAnyFileIsTouched) {
    for (const char* command : {"save_material", "load_material", "delete_material"}) {
        JsonValue args{{"id", "../x"}, {"name", "n"}, {"mtrType", "other"}, {"doc", JsonValue::object()}};
        auto answer = call(command, args);
        ASSERT_FALSE(answer) << command;
        EXPECT_EQ(answer.error(), "非法素材 id");
    }
    EXPECT_FALSE(fs::exists(store()));
}

TEST_F(MaterialStoreTest, FilesAreWrittenByteForByte) {
    JsonValue doc =
        JsonValue::parse(R"({"zeta":1,"alpha":{"b":[1,2],"a":"x"},"empty":[],"obj":{},"sourceMarketId":12})");
    auto saved = save("m1", doc, std::nullopt, "Score bar");
    ASSERT_TRUE(saved) << saved.error();

    EXPECT_EQ(read_file(store() / "m1" / "material.json"),
              "{\n  \"alpha\": {\n    \"a\": \"x\",\n    \"b\": [\n      1,\n      2\n    ]\n  },\n"
              "  \"empty\": [],\n  \"obj\": {},\n  \"sourceMarketId\": 12,\n  \"zeta\": 1\n}");
    std::string created_at = (*saved)["created_at"];
    std::uint64_t updated_at = (*saved)["updated_at"];
    // The document's write time and size, as the index keeps them to tell a later write of the document.
    std::string stamp = format("{}/{}", fs::last_write_time(store() / "m1" / "material.json").time_since_epoch().count(),
                               fs::file_size(store() / "m1" / "material.json"));
    EXPECT_EQ(read_file(index_path()),
              "[\n  {\n    \"id\": \"m1\",\n    \"name\": \"Score bar\",\n    \"created_at\": \"" + created_at +
                  "\",\n    \"mtr_type\": \"other\",\n    \"updated_at\": " + std::to_string(updated_at) +
                  ",\n    \"source_market_id\": 12,\n    \"document_stamp\": \"" + stamp + "\"\n  }\n]");
    // The answer is the entry without a thumbnail.
    EXPECT_EQ(*saved, (JsonValue{{"id", "m1"},
                                 {"name", "Score bar"},
                                 {"created_at", created_at},
                                 {"mtr_type", "other"},
                                 {"updated_at", updated_at},
                                 {"source_market_id", 12}}));
    EXPECT_EQ(*call("load_material", {{"id", "m1"}}), doc);
    EXPECT_FALSE(fs::exists(store() / "m1" / "material.tmp"));
    EXPECT_FALSE(fs::exists(store() / "index.tmp"));
}

TEST_F(MaterialStoreTest, CreatedAtHasTheMinuteFormat) {
    std::string created_at = (*save("m1"))["created_at"];
    ASSERT_EQ(created_at.size(), 16u) << created_at;
    for (std::size_t i = 0; i < created_at.size(); ++i) {
        char c = created_at[i];
        if (i == 4 || i == 7)
            EXPECT_EQ(c, '-');
        else if (i == 10)
            EXPECT_EQ(c, ' ');
        else if (i == 13)
            EXPECT_EQ(c, ':');
        else
            EXPECT_TRUE(c >= '0' && c <= '9') << created_at;
    }
    EXPECT_GE(created_at, "2024-01-01 00:00");
}

TEST_F(MaterialStoreTest, SavingAgainKeepsCreatedAtAndLeavesOneEntryAtTheEnd) {
    ASSERT_TRUE(save("a"));
    ASSERT_TRUE(save("b"));
    // Age the first save so that the second one's time is visibly later.
    write_file(index_path(), R"([{"id":"a","name":"A","created_at":"2001-02-03 04:05","updated_at":1},
                                 {"id":"b","name":"B","created_at":"x","mtr_type":"other","updated_at":2}])");
    auto saved = save("a", JsonValue::object(), std::nullopt, "A2");
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["created_at"], "2001-02-03 04:05");
    EXPECT_GT((*saved)["updated_at"].get<std::uint64_t>(), 1u);

    auto index = JsonValue::parse(read_file(index_path()));
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0]["id"], "b");
    EXPECT_EQ(index[1]["id"], "a");
    EXPECT_EQ(index[1]["name"], "A2");
}

TEST_F(MaterialStoreTest, DuplicateIdsInTheIndexKeepTheFirstCreatedAtAndEndAsOne) {
    fs::create_directories(store());
    write_file(index_path(), R"([{"id":"a","name":"1","created_at":"first"},{"id":"b","name":"2"},
                                 {"id":"a","name":"3","created_at":"second","thumbnail":"kept?"}])");
    auto saved = save("a");
    EXPECT_EQ((*saved)["created_at"], "first");
    auto index = JsonValue::parse(read_file(index_path()));
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0]["id"], "b");
    EXPECT_EQ(index[1]["id"], "a");
    EXPECT_FALSE(index[1].contains("thumbnail"));
}

TEST_F(MaterialStoreTest, EntryThumbnailFromTheIndexSurvivesARewrite) {
    fs::create_directories(store());
    write_file(index_path(), R"([{"id":"b","name":"2","thumbnail":"t","source_market_id":null,"extra":[1]}])");
    ASSERT_TRUE(save("a"));
    auto index = JsonValue::parse(read_file(index_path()));
    EXPECT_EQ(index[0], (JsonValue{{"id", "b"},
                                   {"name", "2"},
                                   {"created_at", ""},
                                   {"mtr_type", "score_bar"},
                                   {"updated_at", 0},
                                   {"thumbnail", "t"}}));
}

TEST_F(MaterialStoreTest, Thumbnails) {
    const std::string jpeg_bytes("\xff\xd8\xff\xe0JFIF", 8);
    struct Case {
        const char* name;
        std::optional<std::string> first;   // thumbnail of a first save, when there is one
        std::optional<std::string> second;  // thumbnail of the save under test
        std::optional<std::string> file;    // resulting thumb.png; none: no file
        const char* listed = "";            // base64 after the listed prefix
    };
    const Case cases[] = {
        {"nothing after the comma writes an empty file", std::nullopt, "data:image/png;base64,", ""},
        {"no comma writes nothing", std::nullopt, "https://example.com/a.png", std::nullopt},
        {"a JPEG is stored unchanged", std::nullopt, "data:image/jpeg;base64,/9j/4EpGSUY=", jpeg_bytes, "/9j/4EpGSUY="},
        {"invalid base64 keeps the old file", "data:image/png;base64,QUJD", "data:image/png;base64,QUJD!", "ABC",
         "QUJD"},
        {"missing padding keeps the old file", "data:image/png;base64,QUJD", "data:,QUI", "ABC", "QUJD"},
        {"white space keeps the old file", "data:image/png;base64,QUJD", "data:,QU JD", "ABC", "QUJD"},
        {"a missing thumbnail keeps the old file", "data:image/png;base64,QUJD", std::nullopt, "ABC", "QUJD"},
        {"a new thumbnail replaces the old file", "data:image/png;base64,QUJD", "data:,WFk=", "XY", "WFk="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(store());
        if (c.first) {
            ASSERT_TRUE(save("m", JsonValue::object(), c.first));
        }
        ASSERT_TRUE(save("m", JsonValue::object(), c.second));
        auto thumb = store() / "m" / "thumb.png";
        ASSERT_EQ(fs::exists(thumb), c.file.has_value());
        auto listed = list();
        ASSERT_EQ(listed.size(), 1u);
        if (c.file) {
            EXPECT_EQ(read_file(thumb), *c.file);
            EXPECT_EQ(listed[0]["thumbnail"], std::string("data:image/png;base64,") + c.listed);
        } else {
            EXPECT_FALSE(listed[0].contains("thumbnail"));
        }
        // The index itself never carries the listed thumbnail.
        EXPECT_EQ(read_file(index_path()).find("thumbnail"), std::string::npos);
    }
}

TEST_F(MaterialStoreTest, MarketFieldsFromTheDocument) {
    struct Case {
        const char* doc;
        std::optional<std::int64_t> source_market_id;
        bool published;
    };
    for (const auto& c :
         {Case{R"({"sourceMarketId":12,"isMarketPublished":true})", 12, true},
          Case{R"({"sourceMarketId":-5})", -5, false}, Case{R"({"sourceMarketId":12.5})", {}, false},
          Case{R"({"sourceMarketId":"12"})", {}, false}, Case{R"({"sourceMarketId":9223372036854775808})", {}, false},
          Case{R"({"sourceMarketId":9223372036854775807})", 9223372036854775807, false},
          Case{R"({"isMarketPublished":"true"})", {}, false}, Case{R"({"isMarketPublished":false})", {}, false},
          Case{"[1]", {}, false}}) {
        SCOPED_TRACE(c.doc);
        auto saved = save("m", JsonValue::parse(c.doc));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->contains("source_market_id"), c.source_market_id.has_value());
        if (c.source_market_id) {
            EXPECT_EQ((*saved)["source_market_id"].get<std::int64_t>(), *c.source_market_id);
        }
        EXPECT_EQ(saved->contains("is_market_published"), c.published);
        auto index_text = read_file(index_path());
        EXPECT_EQ(index_text.find("is_market_published") != std::string::npos, c.published);
        if (c.published) {
            EXPECT_NE(index_text.find("\"is_market_published\": true"), std::string::npos);
        }
    }
}

TEST_F(MaterialStoreTest, ListIsNewestFirstAndStableForEqualTimes) {
    fs::create_directories(store());
    write_file(index_path(), R"([{"id":"old","name":"","updated_at":5},{"id":"tie1","name":"","updated_at":9},
                                 {"id":"new","name":"","updated_at":18446744073709551615},
                                 {"id":"tie2","name":"","updated_at":9}])");
    EXPECT_EQ(listed_ids(), (std::vector<std::string>{"new", "tie1", "tie2", "old"}));
    auto listed = list();
    EXPECT_EQ(listed[0], (JsonValue{{"id", "new"},
                                    {"name", ""},
                                    {"created_at", ""},
                                    {"mtr_type", "score_bar"},
                                    {"updated_at", 18446744073709551615ull}}));
}

TEST_F(MaterialStoreTest, DamagedIndexIsKeptAsideAndTheListRebuiltFromTheFolders) {
    const std::string indexes[] = {
        "{}",
        "[{\"id\":\"a\",\"name\":\"x\"}] trailing",
        "[{\"id\":\"a\"}]",
        "[{\"id\":\"a\",\"name\":\"x\"},{\"name\":\"y\"}]",
        "[{\"id\":\"a\",\"name\":1}]",
        "[{\"id\":\"a\",\"name\":\"x\",\"updated_at\":-1}]",
        "[{\"id\":\"a\",\"name\":\"x\",\"updated_at\":1.5}]",
        "[{\"id\":\"a\",\"name\":\"x\",\"source_market_id\":9223372036854775808}]",
        "[{\"id\":\"a\",\"name\":\"x\",\"is_market_published\":null}]",
        "[{\"id\":\"a\",\"name\":\"x\",\"name\":\"y\"}]",
        "[{\"id\":\"a\",\"name\":\"x\"",
        "[\"a\"]",
        "\xff",
        "",
    };
    for (const auto& index : indexes) {
        SCOPED_TRACE(index);
        fs::remove_all(store());
        ASSERT_TRUE(save("first", JsonValue{{"name", "Score bar"}, {"mtrType", "score_bar"}}));
        ASSERT_TRUE(save("second", JsonValue{{"name", "Logo"}, {"mtrType", "other"}}));
        write_file(index_path(), index);

        CapturedLogs logs;
        std::vector<std::string> ids;
        logs = capture_logs([&] { ids = listed_ids(); });
        // Times come from the documents' last writes, which a coarse file clock may give alike: no order.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ(read_file(store() / "index.json.bak"), index);
        std::string prefix = "[素材] " + index_path().string() + " 损坏（";
        EXPECT_TRUE(logs.err.starts_with(prefix)) << logs.err;
        EXPECT_TRUE(logs.err.ends_with("），备份为 .bak 后从素材文件夹重建 2 个素材\n")) << logs.err;
        EXPECT_EQ(std::count(logs.err.begin(), logs.err.end(), '\n'), 1);

        // The rebuilt index is in place: the next save adds to it and nothing is logged again.
        logs = capture_logs([&] { ASSERT_TRUE(save("third")); });
        EXPECT_EQ(logs.err, "");
        ids = listed_ids();
        ASSERT_EQ(ids.size(), 3u);
        EXPECT_EQ(ids[0], "third");
    }
}

TEST_F(MaterialStoreTest, RebuiltEntriesTakeWhatTheFoldersHold) {
    ASSERT_TRUE(save("plain", JsonValue::object(), std::nullopt, "Given name"));
    ASSERT_TRUE(save("market", JsonValue{{"name", "Bar"}, {"mtrType", "other"}, {"sourceMarketId", 12},
                                         {"isMarketPublished", true}}));
    ASSERT_TRUE(save("broken"));
    write_file(store() / "broken" / "material.json", "{cut");
    fs::create_directories(store() / "no-document");
    fs::create_directories(store() / "bad.id");
    write_file(store() / "bad.id" / "material.json", "{}");
    fs::create_directory_symlink(store() / "market", store() / "linked");
    write_file(index_path(), "[");

    std::map<std::string, JsonValue> listed;
    capture_logs([&] {
        for (const auto& entry : list()) listed[entry["id"]] = entry;
    });
    ASSERT_EQ(listed.size(), 3u);
    // Without a name in the document the id names it; the type falls back to the default.
    EXPECT_EQ(listed["plain"]["name"], "plain");
    EXPECT_EQ(listed["plain"]["mtr_type"], "score_bar");
    EXPECT_EQ(listed["market"]["name"], "Bar");
    EXPECT_EQ(listed["market"]["mtr_type"], "other");
    EXPECT_EQ(listed["market"]["source_market_id"], 12);
    EXPECT_EQ(listed["market"]["is_market_published"], true);
    // A damaged document is still listed, so that the user can see it fail to open and delete it.
    EXPECT_EQ(listed["broken"]["name"], "broken");
    for (auto& [id, entry] : listed) {
        EXPECT_EQ(entry["created_at"].get<std::string>().size(), 16u) << id;
        EXPECT_GT(entry["updated_at"].get<std::uint64_t>(), 1'700'000'000'000u) << id;
    }
}

TEST_F(MaterialStoreTest, MissingIndexBesideMaterialFoldersIsRebuilt) {
    ASSERT_TRUE(save("a"));
    fs::remove(index_path());
    auto logs = capture_logs([&] { EXPECT_EQ(listed_ids(), std::vector<std::string>{"a"}); });
    EXPECT_EQ(logs.err, "[素材] " + index_path().string() + " 不存在，从素材文件夹重建 1 个素材\n");
    EXPECT_TRUE(fs::exists(index_path()));
    // An empty store stays quiet and writes nothing.
    fs::remove_all(store());
    logs = capture_logs([&] { EXPECT_TRUE(list().empty()); });
    EXPECT_EQ(logs.err, "");
    EXPECT_FALSE(fs::exists(index_path()));
}

TEST_F(MaterialStoreTest, DamagedIndexThatCannotBeKeptAsideIsNeverWrittenOver) {
    ASSERT_TRUE(save("a"));
    write_file(index_path(), "[{\"id\":\"a\",\"name\":\"only here\"");
    // Folders with something in them in every backup's place cannot be removed or renamed over.
    for (const char* backup : {"index.json.bak", "index.json.bak.2", "index.json.bak.3"})
        fs::create_directories(store() / backup / "inside");
    for (const char* command : {"save_material", "delete_material", "list_materials"}) {
        SCOPED_TRACE(command);
        JsonValue args{{"id", "b"}, {"name", "n"}, {"mtrType", "other"}, {"doc", JsonValue::object()}};
        auto answer = call(command, args);
        ASSERT_FALSE(answer);
        EXPECT_TRUE(answer.error().starts_with("素材索引损坏且无法备份: ")) << answer.error();
        EXPECT_EQ(read_file(index_path()), "[{\"id\":\"a\",\"name\":\"only here\"");
        EXPECT_FALSE(fs::exists(store() / "b"));
    }
}

TEST_F(MaterialStoreTest, IndexEntriesWithBadIdsGetNoThumbnail) {
    fs::create_directories(store());
    fs::create_directories(shell->app_data_folder / "outside");
    write_file(shell->app_data_folder / "outside" / "thumb.png", "secret");
    write_file(index_path(), R"([{"id":"../outside","name":"x"}])");
    auto listed = list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].contains("thumbnail"));
}

TEST_F(MaterialStoreTest, LoadFailures) {
    auto missing = call("load_material", {{"id", "nothing"}});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().starts_with("读取素材失败: ")) << missing.error();

    ASSERT_TRUE(save("m"));
    write_file(store() / "m" / "material.json", "{broken");
    auto broken = call("load_material", {{"id", "m"}});
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("素材数据损坏: ")) << broken.error();

    write_file(store() / "m" / "material.json", "\"\xff\"");
    auto not_text = call("load_material", {{"id", "m"}});
    ASSERT_FALSE(not_text);
    EXPECT_TRUE(not_text.error().starts_with("读取素材失败: ")) << not_text.error();
}

TEST_F(MaterialStoreTest, DeleteRemovesFolderAndEntry) {
    ASSERT_TRUE(save("a", JsonValue::object(), "data:,QUJD"));
    ASSERT_TRUE(save("b"));
    EXPECT_TRUE(call("delete_material", {{"id", "a"}})->is_null());
    EXPECT_FALSE(fs::exists(store() / "a"));
    EXPECT_EQ(listed_ids(), std::vector<std::string>{"b"});
    auto missing = call("load_material", {{"id", "a"}});
    EXPECT_FALSE(missing);
}

TEST_F(MaterialStoreTest, DeletingAnUnknownIdRewritesTheIndexUnchanged) {
    ASSERT_TRUE(save("a"));
    std::string before = read_file(index_path());
    write_file(index_path(), JsonValue::parse(before).dump());  // compact: a rewrite shows as pretty again
    EXPECT_TRUE(call("delete_material", {{"id", "zzz"}})->is_null());
    EXPECT_EQ(read_file(index_path()), before);
}

TEST_F(MaterialStoreTest, DeleteRemovesALinkInTheMaterialsPlaceNotItsTarget) {
    ASSERT_TRUE(save("a"));
    auto target = data / "elsewhere";
    fs::create_directories(target);
    write_file(target / "keep.txt", "keep");
    fs::create_directory_symlink(target, store() / "linked");
    EXPECT_TRUE(call("delete_material", {{"id", "linked"}})->is_null());
    EXPECT_FALSE(fs::exists(fs::symlink_status(store() / "linked")));
    EXPECT_EQ(read_file(target / "keep.txt"), "keep");
}

// The store's files as they are on disk, temp files included, relative to the store.
std::set<std::string> files_under(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        files.insert(fs::relative(item.path(), folder).string());
    return files;
}

TEST_F(MaterialStoreTest, WriteFailuresAnswerTheirTextsKeepTheOldFilesAndLeaveNothingBehind) {
    ASSERT_TRUE(save("a", JsonValue{{"v", 1}}, "data:,QUJD"));
    std::string index_before = read_file(index_path());
    auto files_before = files_under(store());
    struct Case {
        const char* name;
        std::string id;
        JsonValue doc;
        rlim_t limit;  // bytes a file may grow to: the document fits, the index does not
    };
    for (const auto& c : {Case{"a new material whose document cannot be written", "b", JsonValue{{"v", 2}}, 3},
                          Case{"a new material whose index cannot be written", "b", JsonValue(1), 3},
                          Case{"an existing material whose document cannot be written", "a", JsonValue{{"v", 2}}, 3}}) {
        SCOPED_TRACE(c.name);
        Result<JsonValue> saved = fail("not run");
        {
            FileSizeLimit full(c.limit);
            saved = save(c.id, c.doc, "data:,QUJD");
        }
        ASSERT_FALSE(saved);
        EXPECT_TRUE(saved.error().starts_with("写入文件失败: ")) << saved.error();
        EXPECT_EQ(read_file(index_path()), index_before);
        EXPECT_EQ(*call("load_material", {{"id", "a"}}), (JsonValue{{"v", 1}}));
        EXPECT_EQ(files_under(store()), files_before);
        EXPECT_EQ(listed_ids(), std::vector<std::string>{"a"});
    }

    Result<JsonValue> deleted = fail("not run");
    {
        FileSizeLimit full(3);
        deleted = call("delete_material", {{"id", "zzz"}});
    }
    ASSERT_FALSE(deleted);
    EXPECT_TRUE(deleted.error().starts_with("写入文件失败: ")) << deleted.error();
    EXPECT_EQ(files_under(store()), files_before);
}

TEST_F(MaterialStoreTest, TwoWritersOnOneStoreNeverLoseAnEntry) {
    // Each call opens its own handles, as a second copy of the application does.
    constexpr int k_saves = 60;
    std::atomic<int> failures{0};
    auto writer = [&](const std::string& prefix) {
        for (int i = 0; i < k_saves; ++i) {
            SaveMaterialArgs args{prefix + std::to_string(i), "n", "other", JsonValue{{"i", i}}, "data:,QUJD"};
            if (!save_material(shell, args)) ++failures;
        }
    };
    std::thread first(writer, "first-");
    std::thread second(writer, "second-");
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(list().size(), 2u * k_saves);
    for (const auto& file : files_under(store())) EXPECT_FALSE(file.ends_with(".tmp")) << file;
}

TEST_F(MaterialStoreTest, StoreFolderFailures) {
    shell->app_data_folder.clear();
    auto unresolved = call("list_materials");
    ASSERT_FALSE(unresolved);
    EXPECT_EQ(unresolved.error(), "获取数据目录失败: no application-data folder");

    write_file(data / "file", "x");
    shell->app_data_folder = data / "file";
    auto blocked = call("list_materials");
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().starts_with("创建素材目录失败: ")) << blocked.error();

    shell->app_data_folder = data / "app";
    fs::create_directories(store());
    write_file(store() / "m", "a file where the folder goes");
    auto saved = save("m");
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("创建素材目录失败: ")) << saved.error();
}

TEST_F(MaterialStoreTest, SaveReadsItsArgumentsInOrder) {
    auto answer = call("save_material", {{"id", "a"}, {"name", "n"}, {"doc", 1}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(),
              "invalid args `mtrType` for command `save_material`: command save_material missing required key mtrType");
    EXPECT_TRUE(call("save_material",
                     {{"id", "a"}, {"name", "n"}, {"mtrType", "t"}, {"doc", nullptr}, {"thumbnail", nullptr}}));
    EXPECT_EQ(read_file(store() / "a" / "material.json"), "null");
}

TEST_F(MaterialStoreTest, IndexThatCannotBeReadNowIsLeftWhereItIsAndEveryOperationSaysSo) {
    ASSERT_TRUE(save("a", JsonValue::object(), std::nullopt, "Only the index knows this name"));
    write_file(store() / "index.json.bak", "older backup");
    auto index_copy = data / "index-copy";
    fs::rename(index_path(), index_copy);
    struct Case {
        const char* name;
        std::function<void()> put;  // something in the index's place
        const char* reason;
    };
    const Case cases[] = {
        // An index the process may not read. Root reads every file whatever its mode, so a folder in the
        // index's place stands for it: it fails to read for root as well.
        {"a folder", [&] { fs::create_directories(index_path()); }, "not an ordinary file"},
        // Opening a FIFO nobody writes would wait for ever; a device would be read without end.
        {"a FIFO", [&] { make_fifo(index_path()); }, "not an ordinary file"},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", index_path()); }, "not an ordinary file"},
        {"larger than any index", [&] { write_file(index_path(), std::string((16u << 20) + 1, ' ')); },
         "larger than 16777216 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.put();
        for (const char* command : {"list_materials", "save_material", "delete_material"}) {
            SCOPED_TRACE(command);
            JsonValue args{{"id", "b"}, {"name", "n"}, {"mtrType", "other"}, {"doc", JsonValue::object()}};
            Result<JsonValue> answer = fail("not run");
            auto logs = capture_logs([&] {
                EXPECT_TRUE(ends_within(
                    std::chrono::seconds(10), [&] { answer = call(command, args); },
                    [&] { free_fifo_reader(index_path()); }));
            });
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), std::string("读取素材索引失败: ") + c.reason);
            EXPECT_TRUE(logs.err.starts_with("[素材] 暂时无法读取 " + index_path().string() + "（")) << logs.err;
            EXPECT_EQ(std::count(logs.err.begin(), logs.err.end(), '\n'), 1) << logs.err;
            EXPECT_TRUE(fs::exists(fs::symlink_status(index_path())));
            EXPECT_EQ(bytes_if_ordinary(store() / "index.json.bak"), "older backup");
            EXPECT_FALSE(fs::exists(store() / "b"));
        }
        fs::remove(index_path());
    }
    // Once it can be read again, the names only it held are all there.
    fs::rename(index_copy, index_path());
    auto listed = list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["name"], "Only the index knows this name");
}

TEST_F(MaterialStoreTest, DocumentsAndThumbnailsThatAreNotOrdinaryFilesAreLeftUnread) {
    ASSERT_TRUE(save("m", JsonValue{{"v", 1}}, "data:,QUJD"));
    auto doc = store() / "m" / "material.json";
    auto thumb = store() / "m" / "thumb.png";
    fs::rename(doc, data / "doc-copy");
    fs::rename(thumb, data / "thumb-copy");
    auto unblock = [&] {
        free_fifo_reader(doc);
        free_fifo_reader(thumb);
    };
    for (auto put : {make_fifo, +[](const fs::path& path) { fs::create_symlink("/dev/zero", path); }}) {
        put(doc);
        put(thumb);
        Result<JsonValue> loaded = fail("not run");
        JsonValue listed;
        CapturedLogs logs = capture_logs([&] {
            EXPECT_TRUE(ends_within(std::chrono::seconds(10), [&] { loaded = call("load_material", {{"id", "m"}}); }, unblock));
            EXPECT_TRUE(ends_within(std::chrono::seconds(10), [&] { listed = list(); }, unblock));
        });
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error(), "读取素材失败: not an ordinary file");
        // Not damage: nothing is kept aside and nothing is logged.
        EXPECT_EQ(logs.err, "");
        EXPECT_FALSE(fs::exists(store() / "m" / "material.json.bak"));
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_FALSE(listed[0].contains("thumbnail"));
        fs::remove(doc);
        fs::remove(thumb);
    }
    fs::rename(data / "doc-copy", doc);
    fs::rename(data / "thumb-copy", thumb);
    EXPECT_EQ(*call("load_material", {{"id", "m"}}), (JsonValue{{"v", 1}}));
    EXPECT_EQ(list()[0]["thumbnail"], "data:image/png;base64,QUJD");
}

TEST_F(MaterialStoreTest, ADocumentLargerThanTheStoreReadsIsRefusedAtTheSave) {
    ASSERT_TRUE(save("m", JsonValue{{"v", 1}}));
    auto refused = save("m", JsonValue{{"s", std::string(64u << 20, 'x')}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "序列化素材失败: larger than 67108864 bytes");
    EXPECT_EQ(*call("load_material", {{"id", "m"}}), (JsonValue{{"v", 1}}));
}

TEST_F(MaterialStoreTest, DamagedIndexFoundAgainKeepsTheOlderBackups) {
    ASSERT_TRUE(save("a"));
    for (const char* damage : {"{first", "{second"}) {
        write_file(index_path(), damage);
        capture_logs([&] { list(); });
    }
    EXPECT_EQ(read_file(store() / "index.json.bak"), "{second");
    EXPECT_EQ(read_file(store() / "index.json.bak.2"), "{first");
}

TEST_F(MaterialStoreTest, DamagedDocumentIsKeptAsideOnceAndNeverWrittenOver) {
    const std::string whole = JsonValue{{"name", "Bar"}, {"elements", JsonValue::array({1, 2, 3, 4, 5, 6})}}.dump(2);
    struct Case {
        const char* name;
        std::string bytes;
        const char* answer;
    };
    const Case cases[] = {
        {"junk", "junk \x01\x02", "素材数据损坏: "},
        {"emptied", "", "素材数据损坏: "},
        {"cut in half", whole.substr(0, whole.size() / 2), "素材数据损坏: "},
        {"not UTF-8", "\"\xff\"", "读取素材失败: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(store());
        ASSERT_TRUE(save("m", JsonValue::parse(whole)));
        auto doc = store() / "m" / "material.json";
        write_file(store() / "m" / "material.json.bak", "older backup");
        write_file(doc, c.bytes);

        Result<JsonValue> loaded = fail("not run");
        auto logs = capture_logs([&] { loaded = call("load_material", {{"id", "m"}}); });
        ASSERT_FALSE(loaded);
        EXPECT_TRUE(loaded.error().starts_with(c.answer)) << loaded.error();
        EXPECT_TRUE(logs.err.starts_with("[素材] " + doc.string() + " 损坏（")) << logs.err;
        EXPECT_EQ(std::count(logs.err.begin(), logs.err.end(), '\n'), 1) << logs.err;
        EXPECT_FALSE(fs::exists(doc));
        EXPECT_EQ(read_file(store() / "m" / "material.json.bak"), c.bytes);
        EXPECT_EQ(read_file(store() / "m" / "material.json.bak.2"), "older backup");
        EXPECT_EQ(listed_ids(), std::vector<std::string>{"m"});

        // The next save writes a new document beside what was kept.
        logs = capture_logs([&] { ASSERT_TRUE(save("m", JsonValue{{"v", 2}})); });
        EXPECT_EQ(logs.err, "");
        EXPECT_EQ(*call("load_material", {{"id", "m"}}), (JsonValue{{"v", 2}}));
        EXPECT_EQ(read_file(store() / "m" / "material.json.bak"), c.bytes);
    }
    // A document that cannot be read now is no damage: it stays, and nothing is logged.
    fs::remove(store() / "m" / "material.json");
    fs::create_directories(store() / "m" / "material.json");
    CapturedLogs logs = capture_logs([&] {
        auto loaded = call("load_material", {{"id", "m"}});
        ASSERT_FALSE(loaded);
        EXPECT_TRUE(loaded.error().starts_with("读取素材失败: ")) << loaded.error();
    });
    EXPECT_EQ(logs.err, "");
    EXPECT_TRUE(fs::is_directory(store() / "m" / "material.json"));
}

// Moves the index's entry `id` back in time by `by`, keeping everything else (its document stamp too), as if
// it had been saved that much earlier.
void move_entry_back(const fs::path& index, const std::string& id, std::chrono::milliseconds by) {
    auto entries = JsonValue::parse(read_file(index));
    for (auto& entry : entries)
        if (entry["id"] == id) entry["updated_at"] = entry["updated_at"].get<std::uint64_t>() - by.count();
    write_file(index, entries.dump(2));
}

std::uint64_t now_millis() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

TEST_F(MaterialStoreTest, AnEntryBehindItsDocumentIsTakenFromTheDocumentWhateverTheClocksSay) {
    // A save killed after its document's write and before its index's leaves the index behind the document.
    using namespace std::chrono_literals;
    constexpr std::chrono::milliseconds year = 24h * 365;
    enum class Time { entry, document, now };  // what the listed entry's time is afterwards
    struct Case {
        const char* name;
        std::optional<std::string> document;  // written over the saved one, as the killed save did; none: untouched
        std::chrono::milliseconds written_after;  // the document's write time minus the entry's
        JsonValue expected;                       // the listed entry without its times
        Time time;
    };
    JsonValue old_entry{{"id", "m"}, {"name", "Old"}, {"mtr_type", "other"}, {"source_market_id", 3}};
    const Case cases[] = {
        {"a newer document", R"({"name":"New","mtrType":"score_bar","isMarketPublished":true})", 5s,
         JsonValue{{"id", "m"}, {"name", "New"}, {"mtr_type", "score_bar"}, {"is_market_published", true}}, Time::document},
        {"a newer document without a name keeps the entry's", R"({"sourceMarketId":9})", 5s,
         JsonValue{{"id", "m"}, {"name", "Old"}, {"mtr_type", "other"}, {"source_market_id", 9}}, Time::document},
        // The clock was set back between the entry's save and the document's.
        {"a document written later under a clock set back", R"({"name":"New"})", -year,
         JsonValue{{"id", "m"}, {"name", "New"}, {"mtr_type", "other"}}, Time::entry},
        {"a document dated a year ahead", R"({"name":"New"})", year,
         JsonValue{{"id", "m"}, {"name", "New"}, {"mtr_type", "other"}}, Time::now},
        {"a newer document that is damaged", R"({"name":"Ne)", 5s, old_entry, Time::entry},
        {"the saved document, written after its entry's time", std::nullopt, 0s, old_entry, Time::entry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(store());
        auto saved = save("m", JsonValue{{"sourceMarketId", 3}}, std::nullopt, "Old");
        ASSERT_TRUE(saved);
        // Saved a minute before now, so that "newer" and "now" differ.
        move_entry_back(index_path(), "m", 60s);
        std::uint64_t updated_at = (*saved)["updated_at"].get<std::uint64_t>() - 60000;
        std::string created_at = (*saved)["created_at"];
        auto doc = store() / "m" / "material.json";
        auto moment = std::chrono::sys_time<std::chrono::milliseconds>(
            std::chrono::milliseconds(static_cast<std::int64_t>(updated_at)) + c.written_after);
        if (c.document) {
            write_file(doc, *c.document);
            fs::last_write_time(doc, std::chrono::file_clock::from_sys(moment));
        }
        bool caught_up = c.expected != old_entry;

        JsonValue listed;
        std::uint64_t before = now_millis();
        auto logs = capture_logs([&] { listed = list(); });
        std::uint64_t after = now_millis();
        ASSERT_EQ(listed.size(), 1u);
        JsonValue entry = listed[0];
        EXPECT_EQ(entry["created_at"], created_at);
        auto time = entry["updated_at"].get<std::uint64_t>();
        switch (c.time) {
            case Time::entry: EXPECT_EQ(time, updated_at); break;
            case Time::document: EXPECT_EQ(time, static_cast<std::uint64_t>(moment.time_since_epoch().count())); break;
            case Time::now:
                EXPECT_GE(time, before);
                EXPECT_LE(time, after);
                break;
        }
        entry.erase("created_at");
        entry.erase("updated_at");
        EXPECT_EQ(entry, c.expected);
        EXPECT_EQ(std::count(logs.err.begin(), logs.err.end(), '\n'), caught_up ? 1 : 0) << logs.err;
        // The index itself now says what the list does, so the next list is quiet.
        EXPECT_EQ(JsonValue::parse(read_file(index_path()))[0]["name"], c.expected["name"]);
        logs = capture_logs([&] { list(); });
        EXPECT_EQ(logs.err, "");
    }
}

TEST_F(MaterialStoreTest, ADocumentDatedAheadHeadsTheListOnlyUntilTheNextSave) {
    using namespace std::chrono_literals;
    for (bool index_lost : {false, true}) {
        SCOPED_TRACE(index_lost ? "the index rebuilt from the folders" : "the entry caught up with its document");
        fs::remove_all(store());
        ASSERT_TRUE(save("ahead", JsonValue::object(), std::nullopt, "Old"));
        auto doc = store() / "ahead" / "material.json";
        write_file(doc, R"({"name":"New"})");
        fs::last_write_time(doc, fs::file_time_type::clock::now() + 24h * 365);
        if (index_lost) fs::remove(index_path());
        capture_logs([&] { EXPECT_EQ(listed_ids(), std::vector<std::string>{"ahead"}); });
        ASSERT_TRUE(save("later"));
        EXPECT_EQ(listed_ids(), (std::vector<std::string>{"later", "ahead"}));
    }
}

TEST_F(MaterialStoreTest, AnIndexWithoutDocumentStampsStillLoadsAndIsStampedQuietly) {
    ASSERT_TRUE(save("m", JsonValue{{"name", "In document"}}, std::nullopt, "Listed"));
    auto entries = JsonValue::parse(read_file(index_path()));
    ASSERT_TRUE(entries[0].contains("document_stamp"));
    // As an index of an earlier build wrote it; its entry saved after the document, as saves do.
    entries[0].erase("document_stamp");
    write_file(index_path(), entries.dump(2));
    auto logs = capture_logs([&] {
        auto listed = list();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0]["name"], "Listed");
        EXPECT_FALSE(listed[0].contains("document_stamp"));
    });
    EXPECT_EQ(logs.err, "");
    EXPECT_TRUE(JsonValue::parse(read_file(index_path()))[0].contains("document_stamp"));
}

TEST_F(MaterialStoreTest, StartRemovesWhatKilledWritesLeftAndNothingElse) {
    ASSERT_TRUE(save("kept", JsonValue::object(), "data:,QUJD"));
    fs::create_directories(data / "elsewhere");
    const std::string killed[] = {
        "index.0123456789abcdef.tmp",
        "kept/material.0123456789abcdef.tmp",
        "kept/thumb.fedcba9876543210.tmp",
        "new/material.00000000000000ff.tmp",  // a new material's first save, killed: its folder goes too
    };
    const std::string others[] = {
        "index.tmp",
        "notes.0123456789abcdef.tmp",
        "kept/material.0123456789ABCDEF.tmp",
        "kept/material.beforeupgrade123.tmp",  // 16 letters and digits, not the writer's hex
        "kept/material.0123456789abcdef.tmp.keep",
        "mine/keep.txt",
        "mine/material.0123456789abcdef.tmp",  // beside a file of the user's: the folder stays
        "bad.id/material.0123456789abcdef.tmp",
    };
    for (const auto& name : killed) {
        fs::create_directories((store() / name).parent_path());
        write_file(store() / name, "half");
    }
    for (const auto& name : others) {
        fs::create_directories((store() / name).parent_path());
        write_file(store() / name, "the user's");
    }
    write_file(data / "elsewhere" / "material.0123456789abcdef.tmp", "the user's");
    fs::create_directory_symlink(data / "elsewhere", store() / "linked");

    auto logs = capture_logs([&] { clear_material_leftovers(shell); });
    EXPECT_EQ(logs.err, "[素材] 已清理中断的写入留下的 5 个临时文件和 1 个空素材文件夹\n");
    for (const auto& name : killed) EXPECT_FALSE(fs::exists(store() / name)) << name;
    EXPECT_FALSE(fs::exists(store() / "new"));
    EXPECT_FALSE(fs::exists(store() / "mine" / "material.0123456789abcdef.tmp"));
    for (const auto& name : others) {
        if (name != "mine/material.0123456789abcdef.tmp") {
            EXPECT_EQ(read_file(store() / name), "the user's") << name;
        }
    }
    EXPECT_EQ(read_file(data / "elsewhere" / "material.0123456789abcdef.tmp"), "the user's");
    EXPECT_EQ(*call("load_material", {{"id", "kept"}}), JsonValue::object());
    EXPECT_EQ(listed_ids(), std::vector<std::string>{"kept"});

    // A clean store, and no store at all, stay quiet.
    logs = capture_logs([&] { clear_material_leftovers(shell); });
    EXPECT_EQ(logs.err, "");
    fs::remove_all(store());
    logs = capture_logs([&] { clear_material_leftovers(shell); });
    EXPECT_EQ(logs.err, "");
    EXPECT_FALSE(fs::exists(store()));
}

}  // namespace
}  // namespace velko::testing
