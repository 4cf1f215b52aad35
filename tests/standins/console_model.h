// What the director console stand-in remembers of the actions it received: scenes by their text id in
// the order they first arrived, the output and editing scene, the settings actions, the last score-bar
// data, trace lines and a numbered, timed log of every action. Tests read it through the control channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace standin {

struct ConsoleScene {
    std::string id;
    std::string name;
    nlohmann::json materials = nlohmann::json::array();
};

struct ReceivedAction {
    std::int64_t number = 0;  // the hub's command number
    std::string cmd;
    std::int64_t at_ms = 0;   // since the stand-in started
    nlohmann::json fields = nlohmann::json::object();  // the action less `cmd`; a scene sync keeps its id and name
};

struct ConsoleModel {
    std::vector<ConsoleScene> scenes;
    std::string output_scene;
    std::string editing_scene;
    nlohmann::json settings = nlohmann::json::object();  // set_lang, set_certified, set_avatar, set_pro_certified
    nlohmann::json match = nullptr;                      // the last match_update data
    nlohmann::json match_time = nullptr;
    std::vector<std::string> debug_log;
    // Materials added from the local library, as {id, name, x, y} of the document the console received.
    nlohmann::json library_materials = nlohmann::json::array();
    std::vector<ReceivedAction> received;
    std::int64_t next_local_scene = 1;
    std::int64_t next_output = 1;  // output and source ids, each numbered from 1 per process as a console does
    std::int64_t next_source = 1;
};

// Applies one received action and answers the line the stand-in prints for it, such as
// "scene_sync id=1 name=开场 materials=3".
std::string apply_action(ConsoleModel& model, const nlohmann::json& action, std::int64_t number, std::int64_t at_ms);

// The console's own new scene: a local id like "local-1", the id a console gives before the cloud has one.
std::string next_local_scene_id(ConsoleModel& model);

std::size_t count_received(const ConsoleModel& model, const std::string& cmd);

// What a console's successful result of an action carries: a new `output_id` for an output add, a new
// `source_id` for a source add, and for an SRT source also where the phone pushes to (`host`, `port`,
// `mode`: "rendezvous" when asked for, else "listener"; `nat` "nonsymmetric" for a rendezvous). Other
// actions carry an empty object.
nlohmann::json add_result_data(ConsoleModel& model, const nlohmann::json& action);

nlohmann::json to_json(const ConsoleModel& model);

}  // namespace standin
