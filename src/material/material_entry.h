// One material of the store's index, and the index's file format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"

namespace velko {

struct MaterialEntry {
    std::string id;
    std::string name;
    std::string created_at;  // UTC "YYYY-MM-DD HH:MM" of the first save
    std::string mtr_type;
    std::uint64_t updated_at = 0;  // milliseconds since 1970 at the last save
    std::optional<std::string> thumbnail;
    std::optional<std::int64_t> source_market_id;
    bool is_market_published = false;
    // What the store found of "material.json" right after it wrote it: the file's write time and size, an
    // opaque text compared only for equality. The document differs from it only when something wrote the
    // document after the index (a save killed between the two): then the entry is taken from the document,
    // whatever either clock said. Kept in the index only, never answered to the pages. Indexes written
    // before it existed have none; such an entry is stamped at its next read.
    std::optional<std::string> document_stamp;
};

// "score_bar", the type of an index entry that names none.
std::string default_mtr_type();

// The entry as answered to the pages (keys in byte order, like every host answer).
JsonValue material_entry_json(MaterialEntry entry);

// The text of "index.json": pretty JSON with two spaces, each entry's keys in field order.
Result<std::string> index_text(const std::vector<MaterialEntry>& entries);

// Reads the text of "index.json"; fails, saying why, when it is not an array of well-formed entries.
Result<std::vector<MaterialEntry>> parse_index(std::string_view text);

}  // namespace velko
