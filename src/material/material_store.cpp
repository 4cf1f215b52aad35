#include "material/material_store.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <system_error>

#include "lib/backups.h"
#include "lib/base64.h"
#include "lib/log.h"
#include "lib/text.h"
#include "platform/files.h"

namespace velko {

namespace {

constexpr const char* k_invalid_id = "非法素材 id";
constexpr const char* k_thumbnail_prefix = "data:image/png;base64,";

// What the store reads of each kind of file, and never writes more of: an index holds entries of a few
// hundred bytes; a document may carry its pictures as data URLs, and reaches the director console in one hub
// message at most; a thumbnail is rendered at half the pixel ratio.
constexpr std::uint64_t k_index_bytes = 16u << 20;
constexpr std::uint64_t k_document_bytes = 64u << 20;
constexpr std::uint64_t k_thumbnail_bytes = 16u << 20;

std::string larger_than(std::uint64_t bytes) { return format("larger than {} bytes", bytes); }

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every store file is replaced through a temp file of the same stem and a part of its own:
// index.<unique>.tmp, material.<unique>.tmp, thumb.<unique>.tmp.
Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes) {
    return platform::write_file_atomic(target, std::filesystem::path(target).replace_extension("tmp"), as_bytes(bytes));
}

std::uint64_t now_millis() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return millis > 0 ? static_cast<std::uint64_t>(millis) : 0;
}

// "YYYY-MM-DD HH:MM" in UTC of whole seconds since 1970 (0 for anything earlier).
std::string utc_minutes(std::int64_t seconds) {
    using namespace std::chrono;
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

std::string now_utc_minutes() {
    using namespace std::chrono;
    return utc_minutes(duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count());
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
    if (!bytes || bytes->size() > k_thumbnail_bytes) return;
    (void)replace_file(material_dir / "thumb.png", *bytes);
}

std::string error_text(const std::error_code& error) { return error.message(); }

// Two copies of the application may share one data folder: every operation that reads the index and
// writes it back holds the store folder's lock from the read to the write, so neither loses the other's
// entries. The wait is bounded so that a stopped copy cannot hang this one.
constexpr std::chrono::seconds k_lock_patience{10};

Result<platform::FolderLock> lock_store(const std::filesystem::path& store_dir) {
    auto lock = platform::FolderLock::acquire(store_dir, k_lock_patience);
    if (!lock) return fail(format("锁定素材库失败: {}", lock.error()));
    return lock;
}

// A document as read from disk: its value, or the failure text that loading answers. `damaged` tells bytes
// that were read and are wrong from a file that could not be read (which is not damage).
struct DocumentRead {
    Result<JsonValue> doc;
    bool damaged = false;
};

DocumentRead read_document(const std::filesystem::path& doc_path) {
    auto text = platform::read_file_bytes(doc_path, k_document_bytes);
    if (!text) return {fail(format("读取素材失败: {}", text.error()))};
    if (!is_valid_utf8(*text)) return {fail("读取素材失败: stream did not contain valid UTF-8"), true};
    auto doc = parse_json(*text);
    if (!doc) return {fail(format("素材数据损坏: {}", doc.error())), true};
    return {std::move(*doc)};
}

// When the document was last written, in milliseconds since 1970, or nothing when it cannot be found.
std::optional<std::uint64_t> document_written_at(const std::filesystem::path& doc_path) {
    std::error_code error;
    auto written = std::filesystem::last_write_time(doc_path, error);
    if (error) return std::nullopt;
    auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::file_clock::to_sys(written).time_since_epoch())
            .count();
    return millis > 0 ? static_cast<std::uint64_t>(millis) : 0;
}

// A time to list by, never later than now: a document dated ahead (a clock that was wrong, a copied file)
// must not head the list until that date comes.
std::uint64_t not_after_now(std::uint64_t millis) { return std::min(millis, now_millis()); }

// The document's stamp as the store writes it into the index (see MaterialEntry::document_stamp): its
// write time to the nanosecond and its size. Nothing when the document cannot be found.
std::optional<std::string> document_stamp(const std::filesystem::path& doc_path) {
    std::error_code error;
    auto written = std::filesystem::last_write_time(doc_path, error);
    if (error) return std::nullopt;
    auto size = std::filesystem::file_size(doc_path, error);
    if (error) return std::nullopt;
    return format("{}/{}", written.time_since_epoch().count(), size);
}

// What an entry can take from its document: the name and type where the document holds them, and the market
// fields as a save takes them.
void take_document_fields(const JsonValue& doc, MaterialEntry& entry) {
    entry.source_market_id.reset();
    entry.is_market_published = false;
    take_market_fields(doc, entry);
    if (!doc.is_object()) return;
    if (auto name = doc.find("name"); name != doc.end() && name->is_string()) entry.name = *name;
    if (auto type = doc.find("mtrType"); type != doc.end() && type->is_string()) entry.mtr_type = *type;
}

// The entries that the material folders themselves show, for an index that is lost: a folder named like an
// id holding "material.json". What only the index held falls back: the name and type come from the
// document (or the id and the default type), the market fields from the document as a save takes them,
// and both times from the document's last write. Oldest first, as saves append them.
std::vector<MaterialEntry> entries_from_folders(const std::filesystem::path& store_dir) {
    std::vector<MaterialEntry> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(store_dir, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        auto id = it->path().filename().string();
        if (!is_valid_material_id(id) || it->is_symlink(ignored) || !it->is_directory(ignored)) continue;
        auto doc_path = it->path() / "material.json";
        auto millis = document_written_at(doc_path);
        if (!millis) continue;
        MaterialEntry entry;
        entry.id = id;
        entry.name = id;
        entry.mtr_type = default_mtr_type();
        entry.updated_at = not_after_now(*millis);
        entry.created_at = utc_minutes(static_cast<std::int64_t>(entry.updated_at / 1000));
        entry.document_stamp = document_stamp(doc_path);
        if (auto read = read_document(doc_path); read.doc) take_document_fields(*read.doc, entry);
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.updated_at != b.updated_at ? a.updated_at < b.updated_at : a.id < b.id;
    });
    return entries;
}

// A save writes the document first and the index last, so a kill between the two leaves an entry behind its
// document: the document no longer has the stamp the entry holds. Such an entry is taken from the document.
// Which of the two is newer is never read off the clocks, which may have been set back or ahead since: the
// entry's time only moves forward, to the document's write time, and never past now. A document that cannot
// be read leaves its entry as it is (loading tells why). An entry of an older index, without a stamp, is
// taken from its document as those indexes were, when the document was written later, and stamped.
struct CatchUp {
    std::size_t changed = 0;  // entries taken from their documents
    std::size_t stamped = 0;  // entries of an older index given their stamp
};

CatchUp catch_up_with_documents(const std::filesystem::path& store_dir, std::vector<MaterialEntry>& entries) {
    CatchUp done;
    for (auto& entry : entries) {
        // An id edited into the index by hand must not become a path outside the store.
        if (!is_valid_material_id(entry.id)) continue;
        auto doc_path = store_dir / entry.id / "material.json";
        auto stamp = document_stamp(doc_path);
        auto written = document_written_at(doc_path);
        if (!stamp || !written || stamp == entry.document_stamp) continue;
        if (!entry.document_stamp && *written <= entry.updated_at) {
            entry.document_stamp = stamp;
            ++done.stamped;
            continue;
        }
        auto read = read_document(doc_path);
        if (!read.doc) continue;
        take_document_fields(*read.doc, entry);
        entry.updated_at = std::max(entry.updated_at, not_after_now(*written));
        entry.document_stamp = stamp;
        ++done.changed;
    }
    return done;
}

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

Result<std::vector<MaterialEntry>> read_index(const std::filesystem::path& store_dir) {
    auto index_path = store_dir / "index.json";
    auto text = platform::read_file_bytes(index_path, k_index_bytes);
    std::error_code error;
    bool missing = !text && !std::filesystem::exists(std::filesystem::symlink_status(index_path, error));
    if (!text && !missing) {
        // Not read is not damage: the index stays as it is, and the next operation that can read it lists
        // what only it holds.
        log_stderr(format("[素材] 暂时无法读取 {}（{}），保留原文件", index_path.string(), text.error()));
        return fail(format("读取素材索引失败: {}", text.error()));
    }
    auto parsed = text ? parse_index(*text) : Result<std::vector<MaterialEntry>>(text.failure());
    if (parsed) {
        auto caught_up = catch_up_with_documents(store_dir, *parsed);
        if (caught_up.changed)
            log_stderr(format("[素材] {} 落后于 {} 个素材的文档，已按文档更新", index_path.string(), caught_up.changed));
        if (caught_up.changed + caught_up.stamped > 0) (void)write_index(store_dir, *parsed);
        return parsed;
    }

    auto rebuilt = entries_from_folders(store_dir);
    if (missing) {
        // A new store; or an index lost between being kept aside and being rebuilt.
        if (rebuilt.empty()) return rebuilt;
        log_stderr(format("[素材] {} 不存在，从素材文件夹重建 {} 个素材", index_path.string(), rebuilt.size()));
    } else {
        // The damaged index is kept, never written over: it alone may hold names and times.
        if (auto kept = keep_aside(index_path); !kept) return fail(format("素材索引损坏且无法备份: {}", kept.error()));
        log_stderr(format("[素材] {} 损坏（{}），备份为 .bak 后从素材文件夹重建 {} 个素材", index_path.string(),
                          parsed.error(), rebuilt.size()));
    }
    // Written back at once, so that listing alone repairs the store. When this fails the next operation
    // rebuilds again from the folders.
    (void)write_index(store_dir, rebuilt);
    return rebuilt;
}

Result<void> write_index(const std::filesystem::path& store_dir, const std::vector<MaterialEntry>& entries) {
    auto text = index_text(entries);
    if (!text) return text.failure();
    if (text->size() > k_index_bytes) return fail("序列化索引失败: " + larger_than(k_index_bytes));
    return replace_file(store_dir / "index.json", *text);
}

void clear_material_leftovers(const ShellHandle& shell) {
    auto data_dir = shell->app_data_dir();
    if (!data_dir) return;
    auto store_dir = *data_dir / "materials";
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(store_dir, error))) return;
    // Under the lock no other copy is writing, so every temp file found is a dead write's.
    auto lock = lock_store(store_dir);
    if (!lock) {
        log_stderr(format("[素材] 清理未完成的写入失败: {}", lock.error()));
        return;
    }
    std::size_t temp_files = 0;
    std::size_t folders = 0;
    // Only regular files whose names a write of the store gives: never a link, never the user's file.
    auto remove_temp_files = [&](const std::filesystem::path& folder, std::initializer_list<const char*> bases) {
        std::error_code listing;
        for (std::filesystem::directory_iterator it(folder, listing), end; !listing && it != end;
             it.increment(listing)) {
            std::error_code ignored;
            if (it->is_symlink(ignored) || !it->is_regular_file(ignored)) continue;
            bool ours = std::any_of(bases.begin(), bases.end(),
                                    [&](const char* base) { return platform::is_temp_file_of(it->path(), folder / base); });
            if (ours && std::filesystem::remove(it->path(), ignored)) ++temp_files;
        }
    };
    remove_temp_files(store_dir, {"index.tmp"});
    for (std::filesystem::directory_iterator it(store_dir, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (!is_valid_material_id(it->path().filename().string()) || it->is_symlink(ignored) ||
            !it->is_directory(ignored))
            continue;
        remove_temp_files(it->path(), {"material.tmp", "thumb.tmp"});
        // A save writes the document first: a folder left empty never got one. remove() takes only an empty one.
        if (std::filesystem::is_empty(it->path(), ignored) && !ignored && std::filesystem::remove(it->path(), ignored))
            ++folders;
    }
    if (temp_files + folders > 0)
        log_stderr(format("[素材] 已清理中断的写入留下的 {} 个临时文件和 {} 个空素材文件夹", temp_files, folders));
}

Result<JsonValue> save_material(const ShellHandle& shell, const SaveMaterialArgs& args) {
    if (!is_valid_material_id(args.id)) return fail(k_invalid_id);
    auto store_dir = materials_dir(shell);
    if (!store_dir) return store_dir.failure();
    auto lock = lock_store(*store_dir);
    if (!lock) return lock.failure();
    auto entries = read_index(*store_dir);
    if (!entries) return entries.failure();

    auto material_dir = *store_dir / args.id;
    std::error_code error;
    bool new_folder = !std::filesystem::exists(std::filesystem::symlink_status(material_dir, error));
    std::filesystem::create_directories(material_dir, error);
    if (error) return fail(format("创建素材目录失败: {}", error_text(error)));
    // A new material that cannot be saved leaves no unlisted folder behind; an existing one keeps its files.
    auto failed = [&](Failure failure) {
        std::error_code ignored;
        if (new_folder) std::filesystem::remove_all(material_dir, ignored);
        return failure;
    };

    std::string document;
    try {
        document = args.doc.dump(2, ' ', false, JsonValue::error_handler_t::strict);
    } catch (const JsonValue::exception& e) {
        return failed(fail(format("序列化素材失败: {}", e.what())));
    }
    if (document.size() > k_document_bytes) return failed(fail("序列化素材失败: " + larger_than(k_document_bytes)));
    if (auto written = replace_file(material_dir / "material.json", document); !written)
        return failed(written.failure());
    if (args.thumbnail) store_thumbnail(material_dir, *args.thumbnail);

    MaterialEntry entry;
    entry.id = args.id;
    entry.name = args.name;
    auto earlier = std::find_if(entries->begin(), entries->end(), [&](const auto& e) { return e.id == args.id; });
    entry.created_at = earlier != entries->end() ? earlier->created_at : now_utc_minutes();
    entry.mtr_type = args.mtr_type;
    entry.updated_at = now_millis();
    take_market_fields(args.doc, entry);
    entry.document_stamp = document_stamp(material_dir / "material.json");

    std::erase_if(*entries, [&](const auto& e) { return e.id == args.id; });
    entries->push_back(entry);
    if (auto written = write_index(*store_dir, *entries); !written) return failed(written.failure());
    return material_entry_json(entry);
}

Result<JsonValue> list_materials(const ShellHandle& shell) {
    auto store_dir = materials_dir(shell);
    if (!store_dir) return store_dir.failure();
    return list_materials_in(*store_dir);
}

Result<JsonValue> list_materials_in(const std::filesystem::path& store_dir) {
    std::vector<MaterialEntry> entries;
    {
        auto lock = lock_store(store_dir);
        if (!lock) return lock.failure();
        auto read = read_index(store_dir);
        if (!read) return read.failure();
        entries = std::move(*read);
    }
    for (auto& entry : entries) {
        entry.thumbnail.reset();
        // An id edited into the index by hand must not become a path outside the store.
        if (!is_valid_material_id(entry.id)) continue;
        if (auto bytes = platform::read_file_bytes(store_dir / entry.id / "thumb.png", k_thumbnail_bytes))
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
    auto doc_path = *store_dir / id / "material.json";
    auto read = read_document(doc_path);
    if (!read.damaged) return std::move(read.doc);

    // A damaged document is kept aside, so that the next save cannot write over what it may still hold. Under
    // the store's lock, and read again there: another copy may have saved a whole one meanwhile.
    auto lock = lock_store(*store_dir);
    if (lock) {
        read = read_document(doc_path);
        if (!read.damaged) return std::move(read.doc);
    }
    auto kept = lock ? keep_aside(doc_path) : Result<std::filesystem::path>(lock.failure());
    if (kept)
        log_stderr(format("[素材] {} 损坏（{}），备份为 .bak", doc_path.string(), read.doc.error()));
    else
        log_stderr(format("[素材] {} 损坏（{}），且无法备份（{}）", doc_path.string(), read.doc.error(), kept.error()));
    return std::move(read.doc);
}

Result<JsonValue> delete_material(const ShellHandle& shell, const std::string& id) {
    if (!is_valid_material_id(id)) return fail(k_invalid_id);
    auto store_dir = materials_dir(shell);
    if (!store_dir) return store_dir.failure();
    auto lock = lock_store(*store_dir);
    if (!lock) return lock.failure();
    auto entries = read_index(*store_dir);
    if (!entries) return entries.failure();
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
    std::erase_if(*entries, [&](const auto& e) { return e.id == id; });
    if (auto written = write_index(*store_dir, *entries); !written) return written.failure();
    return JsonValue(nullptr);
}

}  // namespace velko
