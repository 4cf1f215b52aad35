#include "material/material_entry.h"

#include <limits>
#include <set>

#include "lib/text.h"

namespace velko {

namespace {

const std::set<std::string, std::less<>> k_entry_keys = {
    "id", "name", "created_at", "mtr_type", "updated_at", "thumbnail", "source_market_id", "is_market_published",
    "document_stamp"};

std::optional<std::int64_t> as_int64(const JsonValue& value) {
    if (value.is_number_unsigned()) {
        auto whole = value.get<std::uint64_t>();
        if (whole > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(whole);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

// One element of the index; none when a member is missing or of the wrong kind.
std::optional<MaterialEntry> read_entry(const JsonValue& value) {
    if (!value.is_object()) return std::nullopt;
    MaterialEntry entry;
    entry.mtr_type = default_mtr_type();

    auto text_member = [&](const char* key, std::string& out, bool required) {
        auto found = value.find(key);
        if (found == value.end()) return !required;
        if (!found->is_string()) return false;
        out = found->get<std::string>();
        return true;
    };
    if (!text_member("id", entry.id, true) || !text_member("name", entry.name, true) ||
        !text_member("created_at", entry.created_at, false) || !text_member("mtr_type", entry.mtr_type, false))
        return std::nullopt;

    if (auto found = value.find("updated_at"); found != value.end()) {
        if (found->is_number_unsigned())
            entry.updated_at = found->get<std::uint64_t>();
        else if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
            entry.updated_at = static_cast<std::uint64_t>(found->get<std::int64_t>());
        else
            return std::nullopt;
    }
    if (auto found = value.find("thumbnail"); found != value.end() && !found->is_null()) {
        if (!found->is_string()) return std::nullopt;
        entry.thumbnail = found->get<std::string>();
    }
    if (auto found = value.find("source_market_id"); found != value.end() && !found->is_null()) {
        entry.source_market_id = as_int64(*found);
        if (!entry.source_market_id) return std::nullopt;
    }
    if (auto found = value.find("is_market_published"); found != value.end()) {
        if (!found->is_boolean()) return std::nullopt;
        entry.is_market_published = found->get<bool>();
    }
    // Only ever compared: a stamp that is no text counts as none, and the entry is stamped afresh.
    if (auto found = value.find("document_stamp"); found != value.end() && found->is_string())
        entry.document_stamp = found->get<std::string>();
    return entry;
}

// Members in field order; a sorted JSON type reorders them, an ordered one keeps them.
template <class Json>
Json entry_to(MaterialEntry entry, bool with_stamp) {
    Json json = Json::object();
    json["id"] = std::move(entry.id);
    json["name"] = std::move(entry.name);
    json["created_at"] = std::move(entry.created_at);
    json["mtr_type"] = std::move(entry.mtr_type);
    json["updated_at"] = entry.updated_at;
    if (entry.thumbnail) json["thumbnail"] = std::move(*entry.thumbnail);
    if (entry.source_market_id) json["source_market_id"] = *entry.source_market_id;
    if (entry.is_market_published) json["is_market_published"] = true;
    if (with_stamp && entry.document_stamp) json["document_stamp"] = std::move(*entry.document_stamp);
    return json;
}

}  // namespace

std::string default_mtr_type() { return "score_bar"; }

JsonValue material_entry_json(MaterialEntry entry) { return entry_to<JsonValue>(std::move(entry), false); }

Result<std::string> index_text(const std::vector<MaterialEntry>& entries) {
    nlohmann::ordered_json index = nlohmann::ordered_json::array();
    for (const auto& entry : entries) index.push_back(entry_to<nlohmann::ordered_json>(entry, true));
    try {
        return index.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    } catch (const nlohmann::ordered_json::exception& e) {
        return fail(format("序列化索引失败: {}", e.what()));
    }
}

Result<std::vector<MaterialEntry>> parse_index(std::string_view text) {
    if (!is_valid_utf8(text)) return fail("not UTF-8 text");
    auto parsed = parse_json_reporting_duplicates(text);
    if (!parsed) return parsed.failure();
    if (!parsed->value.is_array()) return fail("not a JSON array");
    // A field given twice in one entry makes the entry ambiguous; unknown keys may repeat harmlessly.
    for (const auto& duplicate : parsed->duplicates) {
        bool entry_level =
            duplicate.object_pointer.size() > 1 && duplicate.object_pointer.find('/', 1) == std::string::npos;
        if (entry_level && k_entry_keys.count(duplicate.key))
            return fail(format("duplicate key {} in entry {}", duplicate.key, duplicate.object_pointer.substr(1)));
    }
    std::vector<MaterialEntry> entries;
    for (const auto& element : parsed->value) {
        auto entry = read_entry(element);
        if (!entry) return fail(format("entry {} is malformed", entries.size()));
        entries.push_back(std::move(*entry));
    }
    return entries;
}

}  // namespace velko
