// The local store of materials: "materials/index.json" in the application-data folder, and per material
// a folder named after its id with "material.json" and "thumb.png". Nothing is kept in memory between
// calls; every operation reads the index from disk and writes it back whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"
#include "material/material_entry.h"
#include "platform/shell.h"

namespace velko {

// 1 to 64 characters of "A"-"Z", "a"-"z", "0"-"9", "-" and "_": safe as a folder name.
bool is_valid_material_id(std::string_view id);

// The store's folder, created with its parents.
Result<std::filesystem::path> materials_dir(const ShellHandle& shell);

// The index; the caller holds the store's lock. An index that was read and cannot be parsed is kept aside
// as "index.json.bak" (older backups moving down, one log line) and rebuilt from the material folders, and
// so is a missing index while material folders exist; the rebuilt index is written in its place. An entry
// older than its document (a save killed before its index was written) is taken from the document and the
// index written back. Fails, with one log line and the index left where it is, when the index cannot be
// read now ("读取素材索引失败: {}"), and when a damaged index cannot be kept aside, so that nothing ever
// writes over it.
Result<std::vector<MaterialEntry>> read_index(const std::filesystem::path& store_dir);
Result<void> write_index(const std::filesystem::path& store_dir, const std::vector<MaterialEntry>& entries);

// At start, under the store's lock: removes what kills left in the store, the temp files of writes that
// never got renamed and the folders of new materials that never got a document (empty once those go). Only
// names the store itself gives are touched; one log line tells what went. A store folder that does not
// exist is not made.
void clear_material_leftovers(const ShellHandle& shell);

struct SaveMaterialArgs {
    std::string id;
    std::string name;
    std::string mtr_type;
    JsonValue doc;
    std::optional<std::string> thumbnail;  // a data URL
};

Result<JsonValue> save_material(const ShellHandle& shell, const SaveMaterialArgs& args);
Result<JsonValue> list_materials(const ShellHandle& shell);
// The listing of a given store folder, newest first, thumbnails as data URLs.
Result<JsonValue> list_materials_in(const std::filesystem::path& store_dir);
Result<JsonValue> load_material(const ShellHandle& shell, const std::string& id);
Result<JsonValue> delete_material(const ShellHandle& shell, const std::string& id);

}  // namespace velko
