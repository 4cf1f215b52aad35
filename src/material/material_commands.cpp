#include "lib/command_lists.h"
#include "material/material_store.h"

namespace velko {

namespace {

void answer_result(CommandCall& call, Result<JsonValue> result) {
    if (result)
        call.answer(std::move(result).value());
    else
        call.fail(result.error());
}

void save_material_command(CommandCall& call) {
    SaveMaterialArgs args;
    auto id = call.text("id");
    if (!id) return;
    auto name = call.text("name");
    if (!name) return;
    auto mtr_type = call.text("mtrType");
    if (!mtr_type) return;
    auto doc = call.json("doc");
    if (!doc) return;
    auto thumbnail = call.optional_text("thumbnail");
    if (!thumbnail) return;
    args.id = std::move(*id);
    args.name = std::move(*name);
    args.mtr_type = std::move(*mtr_type);
    args.doc = std::move(*doc);
    args.thumbnail = std::move(*thumbnail);
    answer_result(call, save_material(call.shell(), args));
}

void list_materials_command(CommandCall& call) { answer_result(call, list_materials(call.shell())); }

void load_material_command(CommandCall& call) {
    auto id = call.text("id");
    if (!id) return;
    answer_result(call, load_material(call.shell(), *id));
}

void delete_material_command(CommandCall& call) {
    auto id = call.text("id");
    if (!id) return;
    answer_result(call, delete_material(call.shell(), *id));
}

constexpr CommandEntry k_commands[] = {
    {"save_material", save_material_command},
    {"list_materials", list_materials_command},
    {"load_material", load_material_command},
    {"delete_material", delete_material_command},
};

}  // namespace

std::span<const CommandEntry> material_commands() { return k_commands; }

}  // namespace velko
