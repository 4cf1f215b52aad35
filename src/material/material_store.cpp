#include "material/material_store.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <system_error>

#include "lib/base64.h"
#include "lib/text.h"
#include "platform/files.h"

namespace velko {

namespace {

constexpr const char* k_invalid_id = "非法素材 id";
constexpr const char* k_thumbnail_prefix = "data:image/png;base64,";

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every store file is replaced through a temp file of the same stem: index.tmp, material.tmp, thumb.tmp.
Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes) {
    return platform::write_file_atomic(target, std::filesystem::path(target).replace_extension("tmp"), as_bytes(bytes));
}

std::uint64_t now_millis() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return millis > 0 ? static_cast<std::uint64_t>(millis) : 0;
}

std::string now_utc_minutes() {
    using namespace std::chrono;
    auto seconds = duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
    sys_seconds moment{std::chrono::seconds(std::max<std::int64_t>(seconds, 0))};
    auto day = floor<days>(moment);
    year_month_day date{day};
    hh_mm_ss time{moment - day};
    auto two = [](long value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    std::string year = std::to_string(static_cast<int>(date.year()));
    if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
    return format("{}-{}-{} {}:{}", year, two(static_cast<unsigned>(date.month())),
                  two(static_cast<unsigned>(date.day())), two(time.hours().count()), two(time.minutes().count()));
}

// A document's market link: an integer that fits the signed 64-bit range, and a true boolean flag.
void take_market_fields(const JsonValue& doc, MaterialEntry& entry) {
    if (!doc.is_object()) return;
    if (auto found = doc.find("sourceMarketId"); found != doc.end()) {
        if (found->is_number_unsigned()) {
            if (found->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                entry.source_market_id = static_cast<std::int64_t>(found->get<std::uint64_t>());
        } else if (found->is_number_integer()) {
            entry.source_market_id = found->get<std::int64_t>();
        }
    }
    if (auto found = doc.find("isMarketPublished"); found != doc.end() && found->is_boolean())
        entry.is_market_published = found->get<bool>();
}

// A thumbnail is kept only when it decodes; every thumbnail problem leaves the old "thumb.png" alone.
void store_thumbnail(const std::filesystem::path& material_dir, const std::string& data_url) {
    auto comma = data_url.find(',');
    if (comma == std::string::npos) return;
    auto bytes = base64_decode(std::string_view(data_url).substr(comma + 1));
    if (!bytes) return;
    (void)replace_file(material_dir / "thumb.png", *bytes);
}

std::string error_text(const std::error_code& error) { return error.message(); }

}  // namespace

bool is_valid_material_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

Result<std::filesystem::path> materials_dir(const ShellHandle& shell) {
    auto data_dir = shell->app_data_dir();
    if (!data_dir) return fail(format("获取数据目录失败: {}", data_dir.error()));
    auto dir = *data_dir / "materials";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return fail(format("创建素材目录失败: {}", error_text(error)));
    return dir;
}

std::vector<MaterialEntry> read_index(const std::filesystem::path& store_dir) {
    auto text = platform::read_file_bytes(store_dir / "index.json");
    if (!text) return {};
    return parse_index(*text).value_or(std::vector<MaterialEntry>{});
}

Result<void> write_index(const std::filesystem::path& store_dir, const std::vector<MaterialEntry>& entries) {
    auto text = index_text(entries);
    if (!text) return text.failure();
    return replace_file(store_dir / "index.json", *text);
}

Result<JsonValue> save_material(const ShellHandle& shell, const SaveMaterialArgs& args) {
    if (!is_valid_material_id(args.id)) return fail(k_invalid_id);
    auto store_dir = materials_dir(shell);
    if (!store_dir) return store_dir.failure();
    auto material_dir = *store_dir / args.id;
    std::error_code error;
    std::filesystem::create_directories(material_dir, error);
    if (error) return fail(format("创建素材目录失败: {}", error_text(error)));

    std::string document;
    try {
        document = args.doc.dump(2, ' ', false, JsonValue::error_handler_t::strict);
    } catch (const JsonValue::exception& e) {
        return fail(format("序列化素材失败: {}", e.what()));
    }
    if (auto written = replace_file(material_dir / "material.json", document); !written) return written.failure();
    if (args.thumbnail) store_thumbnail(material_dir, *args.thumbnail);

    auto entries = read_index(*store_dir);
    MaterialEntry entry;
    entry.id = args.id;
    entry.name = args.name;
    auto earlier = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == args.id; });
    entry.created_at = earlier != entries.end() ? earlier->created_at : now_utc_minutes();
    entry.mtr_type = args.mtr_type;
    entry.updated_at = now_millis();
    take_market_fields(args.doc, entry);

    std::erase_if(entries, [&](const auto& e) { return e.id == args.id; });
    entries.push_back(entry);
    if (auto written = write_index(*store_dir, entries); !written) return written.failure();
    return material_entry_json(entry);
}

Result<JsonValue> list_materials(const ShellHandle& shell) {
    auto store_dir = materials_dir(shell);
    if (!store_dir) return store_dir.failure();
    return list_materials_in(*store_dir);
}

JsonValue list_materials_in(const std::filesystem::path& store_dir) {
    auto entries = read_index(store_dir);
    for (auto& entry : entries) {
        entry.thumbnail.reset();
        // An id edited into the index by hand must not become a path outside the store.
        if (!is_valid_material_id(entry.id)) continue;
        if (auto bytes = platform::read_file_bytes(store_dir / entry.id / "thumb.png"))
            entry.thumbnail = k_thumbnail_prefix + base64_encode(*bytes);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.updated_at > b.updated_at; });
    JsonValue answer = JsonValue::array();
    for (auto& entry : entries) answer.push_back(material_entry_json(std::move(entry)));
    return answer;
}

Result<JsonValue> load_material(const ShellHandle& shell, const std::string& id) {
    if (!is_valid_material_id(id)) return fail(k_invalid_id);
    auto store_dir = materials_dir(shell);
    if (!store_dir) return store_dir.failure();
    auto text = platform::read_file_bytes(*store_dir / id / "material.json");
    if (!text) return fail(format("读取素材失败: {}", text.error()));
    if (!is_valid_utf8(*text)) return fail("读取素材失败: stream did not contain valid UTF-8");
    auto doc = parse_json(*text);
    if (!doc) return fail(format("素材数据损坏: {}", doc.error()));
    return std::move(*doc);
}

Result<JsonValue> delete_material(const ShellHandle& shell, const std::string& id) {
    if (!is_valid_material_id(id)) return fail(k_invalid_id);
    auto store_dir = materials_dir(shell);
    if (!store_dir) return store_dir.failure();
    auto material_dir = *store_dir / id;
    std::error_code error;
    auto status = std::filesystem::symlink_status(material_dir, error);
    if (!error && std::filesystem::exists(status)) {
        // A link in the material's place goes, never what it points at.
        if (std::filesystem::is_symlink(status))
            std::filesystem::remove(material_dir, error);
        else
            std::filesystem::remove_all(material_dir, error);
        if (error) return fail(format("删除素材失败: {}", error_text(error)));
    }
    auto entries = read_index(*store_dir);
    std::erase_if(entries, [&](const auto& e) { return e.id == id; });
    if (auto written = write_index(*store_dir, entries); !written) return written.failure();
    return JsonValue(nullptr);
}

}  // namespace velko
