#include "console_model.h"

#include <algorithm>

namespace standin {

using json = nlohmann::json;

namespace {

// Cuts at a UTF-8 character boundary so a log line never ends inside a character.
std::string cut(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "…";
}

std::string field_text(const json& value) {
    if (value.is_string()) return cut(value.get<std::string>(), 80);
    if (value.is_array()) return std::to_string(value.size());
    if (value.is_object()) return "{" + std::to_string(value.size()) + "}";
    return cut(value.dump(), 80);
}

std::string text_of(const json& action, const char* key) {
    auto found = action.find(key);
    if (found == action.end()) return "";
    return found->is_string() ? found->get<std::string>() : found->dump();
}

ConsoleScene* find_scene(ConsoleModel& model, const std::string& id) {
    auto found = std::find_if(model.scenes.begin(), model.scenes.end(), [&](const ConsoleScene& s) { return s.id == id; });
    return found == model.scenes.end() ? nullptr : &*found;
}

void apply_known(ConsoleModel& model, const std::string& cmd, const json& action) {
    if (cmd == "scene_sync") {
        std::string id = text_of(action, "id");
        ConsoleScene* scene = find_scene(model, id);
        if (!scene) scene = &model.scenes.emplace_back(ConsoleScene{id, "", json::array()});
        scene->name = text_of(action, "name");
        scene->materials = action.value("materials", json::array());
    } else if (cmd == "scene_delete") {
        std::string id = text_of(action, "id");
        std::erase_if(model.scenes, [&](const ConsoleScene& s) { return s.id == id; });
    } else if (cmd == "scene_switch") {
        model.output_scene = text_of(action, "id");
    } else if (cmd == "scene_edit") {
        model.editing_scene = text_of(action, "id");
    } else if (cmd == "set_lang" || cmd == "set_certified" || cmd == "set_avatar" || cmd == "set_pro_certified") {
        json fields = action;
        fields.erase("cmd");
        model.settings[cmd] = fields;
    } else if (cmd == "match_update") {
        model.match = action.value("data", json(nullptr));
    } else if (cmd == "match_time") {
        model.match_time = {{"section_time", action.value("section_time", json(nullptr))},
                            {"offense_time", action.value("offense_time", json(nullptr))}};
    } else if (cmd == "debug_log") {
        model.debug_log.push_back(text_of(action, "text"));
    } else if (cmd == "material_add_from_lib") {
        json doc = action.value("doc", json::object());
        if (!doc.is_object()) doc = json::object();
        model.library_materials.push_back({{"id", text_of(action, "id")},
                                           {"name", doc.value("name", json(""))},
                                           {"x", doc.value("x", json(nullptr))},
                                           {"y", doc.value("y", json(nullptr))}});
    }
}

}  // namespace

std::string apply_action(ConsoleModel& model, const json& action, std::int64_t number, std::int64_t at_ms) {
    std::string cmd = action.is_object() ? text_of(action, "cmd") : "";
    json fields = json::object();
    if (action.is_object()) {
        // Scene contents are kept in `scenes`; repeating their inlined images here would bloat every state.
        for (const auto& [key, value] : action.items())
            if (key != "cmd" && (cmd != "scene_sync" || key == "id" || key == "name")) fields[key] = value;
    }
    model.received.push_back({number, cmd, at_ms, std::move(fields)});
    if (!action.is_object()) return "(not an action) " + cut(action.dump(), 80);
    apply_known(model, cmd, action);
    std::string line = cmd.empty() ? "(no cmd)" : cmd;
    // The id and the name say which scene a line is about, so they come first.
    for (const char* key : {"id", "name"})
        if (action.contains(key)) line += std::string(" ") + key + "=" + field_text(action[key]);
    for (const auto& [key, value] : action.items()) {
        if (key == "cmd" || key == "id" || key == "name") continue;
        line += " " + key + "=" + field_text(value);
    }
    return line;
}

std::string next_local_scene_id(ConsoleModel& model) {
    return "local-" + std::to_string(model.next_local_scene++);
}

std::size_t count_received(const ConsoleModel& model, const std::string& cmd) {
    return static_cast<std::size_t>(
        std::count_if(model.received.begin(), model.received.end(), [&](const ReceivedAction& a) { return a.cmd == cmd; }));
}

json add_result_data(ConsoleModel& model, const json& action) {
    std::string cmd = action.is_object() ? text_of(action, "cmd") : "";
    if (cmd.starts_with("output_add_")) return {{"output_id", model.next_output++}};
    if (!cmd.starts_with("source_add_")) return json::object();
    std::int64_t source = model.next_source++;
    if (cmd != "source_add_srt") return {{"source_id", source}};
    bool rendezvous = text_of(action, "mode") == "rendezvous";
    json data = {{"source_id", source}, {"host", "127.0.0.1"}, {"port", 10000 + source}, {"mode", rendezvous ? "rendezvous" : "listener"}};
    if (rendezvous) data["nat"] = "nonsymmetric";
    return data;
}

json to_json(const ConsoleModel& model) {
    json scenes = json::array();
    for (const auto& scene : model.scenes)
        scenes.push_back({{"id", scene.id}, {"name", scene.name}, {"materials", scene.materials}});
    json received = json::array();
    for (const auto& action : model.received)
        received.push_back({{"number", action.number}, {"cmd", action.cmd}, {"at_ms", action.at_ms}, {"fields", action.fields}});
    return {{"scenes", scenes},
            {"output_scene", model.output_scene},
            {"editing_scene", model.editing_scene},
            {"settings", model.settings},
            {"match", model.match},
            {"match_time", model.match_time},
            {"debug_log", model.debug_log},
            {"library_materials", model.library_materials},
            {"received", received}};
}

}  // namespace standin
