#include <gtest/gtest.h>

#include "console_model.h"

namespace {

using json = nlohmann::json;
using standin::apply_action;
using standin::ConsoleModel;

struct LineCase {
    const char* name;
    json action;
    std::string line;
};

class ConsoleLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ConsoleLine, IsPrintedForTheHostLog) {
    ConsoleModel model;
    EXPECT_EQ(apply_action(model, GetParam().action, 1, 0), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ConsoleLine,
    ::testing::Values(
        LineCase{"SceneSync", {{"cmd", "scene_sync"}, {"id", "1"}, {"name", "开场"}, {"materials", {1, 2, 3}}},
                 "scene_sync id=1 name=开场 materials=3"},
        LineCase{"Switch", {{"cmd", "scene_switch"}, {"id", "2"}}, "scene_switch id=2"},
        LineCase{"Flag", {{"cmd", "set_certified"}, {"certified", true}}, "set_certified certified=true"},
        LineCase{"Match", {{"cmd", "match_update"}, {"data", {{"home_score", "1"}, {"guest_score", "2"}}}},
                 "match_update data={2}"},
        LineCase{"NullFieldsShow", {{"cmd", "match_time"}, {"offense_time", nullptr}, {"section_time", 600}},
                 "match_time offense_time=null section_time=600"},
        LineCase{"NoCmd", {{"id", 4}}, "(no cmd) id=4"},
        LineCase{"NotAnObject", nullptr, "(not an action) null"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleModel, CutsLongTextsAtACharacterBoundary) {
    ConsoleModel model;
    std::string name(79, 'a');
    name += "开场开场";
    std::string line = apply_action(model, {{"cmd", "scene_sync"}, {"id", "1"}, {"name", name}}, 1, 0);
    EXPECT_EQ(line, "scene_sync id=1 name=" + std::string(79, 'a') + "…");
}

TEST(ConsoleModel, KeepsScenesInFirstArrivalOrderAndFollowsSwitchesAndSettings) {
    ConsoleModel model;
    std::int64_t n = 0;
    for (json action : {json{{"cmd", "scene_sync"}, {"id", "1"}, {"name", "A"}, {"materials", {1}}},
                        json{{"cmd", "scene_sync"}, {"id", "2"}, {"name", "B"}, {"materials", json::array()}},
                        json{{"cmd", "scene_sync"}, {"id", "1"}, {"name", "A2"}, {"materials", {1, 2}}},
                        json{{"cmd", "scene_sync"}, {"id", "local-1"}, {"name", "C"}},
                        json{{"cmd", "scene_delete"}, {"id", "local-1"}},
                        json{{"cmd", "scene_edit"}, {"id", "1"}},
                        json{{"cmd", "scene_switch"}, {"id", "2"}},
                        json{{"cmd", "set_lang"}, {"lang", "zh-cn"}},
                        json{{"cmd", "set_avatar"}, {"url", ""}},
                        json{{"cmd", "match_update"}, {"data", {{"home_score", "3"}}}},
                        json{{"cmd", "debug_log"}, {"text", "material_edit 收到"}}})
    {
        ++n;
        apply_action(model, action, n, n * 10);
    }

    json state = standin::to_json(model);
    EXPECT_EQ(state["scenes"], json::parse(R"([{"id":"1","materials":[1,2],"name":"A2"},{"id":"2","materials":[],"name":"B"}])"));
    EXPECT_EQ(state["editing_scene"], "1");
    EXPECT_EQ(state["output_scene"], "2");
    EXPECT_EQ(state["settings"], json::parse(R"({"set_avatar":{"url":""},"set_lang":{"lang":"zh-cn"}})"));
    EXPECT_EQ(state["match"], json::parse(R"({"home_score":"3"})"));
    EXPECT_EQ(state["debug_log"], json::array({"material_edit 收到"}));
    ASSERT_EQ(state["received"].size(), 11u);
    EXPECT_EQ(state["received"][4], json::parse(R"({"at_ms":50,"cmd":"scene_delete","fields":{"id":"local-1"},"number":5})"));
    // A scene sync keeps only which scene it was; its materials are in `scenes`.
    EXPECT_EQ(state["received"][0]["fields"], json::parse(R"({"id":"1","name":"A"})"));
    EXPECT_EQ(standin::count_received(model, "scene_sync"), 4u);
}

struct AddCase {
    const char* name;
    json action;
    json data;
};

class ConsoleAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(ConsoleAdd, AnswersWithTheIdsAConsoleGives) {
    ConsoleModel model;
    // One earlier add of each kind: outputs and sources count apart.
    standin::add_result_data(model, {{"cmd", "output_add_rtmp"}});
    standin::add_result_data(model, {{"cmd", "source_add_hls"}});
    EXPECT_EQ(standin::add_result_data(model, GetParam().action), GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ConsoleAdd,
    ::testing::Values(
        AddCase{"Whip", {{"cmd", "output_add_whip"}}, {{"output_id", 2}}},
        AddCase{"Relay", {{"cmd", "source_add_relay"}}, {{"source_id", 2}}},
        AddCase{"SrtListener", {{"cmd", "source_add_srt"}}, json::parse(R"({"source_id":2,"host":"127.0.0.1","port":10002,"mode":"listener"})")},
        AddCase{"SrtRendezvous", {{"cmd", "source_add_srt"}, {"mode", "rendezvous"}},
                json::parse(R"({"source_id":2,"host":"127.0.0.1","port":10002,"mode":"rendezvous","nat":"nonsymmetric"})")},
        AddCase{"Other", {{"cmd", "scene_switch"}}, json::object()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleModel, GivesLocalSceneIdsInTurn) {
    ConsoleModel model;
    EXPECT_EQ(standin::next_local_scene_id(model), "local-1");
    EXPECT_EQ(standin::next_local_scene_id(model), "local-2");
}

}  // namespace

TEST(ConsoleModel, KeepsLibraryMaterialsWithTheirDocumentPosition) {
    ConsoleModel model;
    json action = {{"cmd", "material_add_from_lib"},
                   {"id", "mmabc123456"},
                   {"doc", {{"name", "蓝色比分条"}, {"x", 0}, {"y", 0}, {"elements", json::array({json::object()})}}}};
    EXPECT_EQ(apply_action(model, action, 1, 10), "material_add_from_lib id=mmabc123456 doc={4}");
    EXPECT_EQ(standin::to_json(model)["library_materials"],
              json::parse(R"([{"id":"mmabc123456","name":"蓝色比分条","x":0,"y":0}])"));
}
