#include "commands/font_list.h"

#include <algorithm>
#include <system_error>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include "commands/font_names.h"
#include "commands/fonts_dir.h"
#include "lib/text.h"
#include "platform/files.h"

namespace velko {

namespace {

// Several times the largest display font shipped (a full CJK face is tens of MB).
constexpr std::uint64_t k_font_file_bytes = 256u << 20;

constexpr std::uint32_t tag(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8 | static_cast<unsigned char>(d);
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// How many faces the file's header promises: 1 for a single font, the member count for a collection,
// bounded by the offsets the file can actually hold; 0 for anything else.
std::size_t face_count(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return 0;
    std::uint32_t signature = read_u32(bytes, 0);
    if (signature == 0x00010000 || signature == tag('O', 'T', 'T', 'O') || signature == tag('t', 'r', 'u', 'e'))
        return 1;
    if (signature != tag('t', 't', 'c', 'f') || bytes.size() < 12) return 0;
    std::size_t declared = read_u32(bytes, 8);
    return std::min(declared, (bytes.size() - 12) / 4);
}

std::vector<FontNameRecord> name_records(FT_Face face) {
    std::vector<FontNameRecord> records;
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
        records.push_back({name.platform_id, name.encoding_id, name.language_id, name.name_id,
                           std::string_view(reinterpret_cast<const char*>(name.string), name.string_len)});
    }
    return records;
}

struct FreeTypeLibrary {
    FT_Library library = nullptr;
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~FreeTypeLibrary() {
        if (library) FT_Done_FreeType(library);
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

}  // namespace

bool is_font_file(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    if (!entry.is_regular_file(error) || entry.is_symlink(error)) return false;
    std::string extension = entry.path().extension().string();
    if (extension.size() != 4 || extension[0] != '.') return false;
    std::string lower;
    for (char c : extension.substr(1)) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return lower == "ttf" || lower == "otf" || lower == "ttc" || lower == "otc";
}

std::vector<std::string> font_file_families(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> families;
    std::size_t faces = face_count(bytes);
    if (faces == 0) return families;
    FreeTypeLibrary freetype;
    if (!freetype.library) return families;
    for (std::size_t index = 0; index < faces; ++index) {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(freetype.library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                               static_cast<FT_Long>(index), &face) != 0)
            continue;
        auto names = face_family_names(name_records(face));
        FT_Done_Face(face);
        if (!names) continue;
        for (auto& name : *names)
            if (std::find(families.begin(), families.end(), name) == families.end())
                families.push_back(std::move(name));
    }
    return families;
}

Result<JsonValue> list_fonts_in(const std::filesystem::path& dir) {
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error))
        return fail(format("字体目录不存在: {}", to_valid_utf8(dir.string())));
    std::filesystem::directory_iterator entries(dir, error);
    if (error) return fail(format("读取字体目录失败: {}", error.message()));

    std::vector<std::filesystem::path> files;
    for (auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        if (error) break;
        if (is_font_file(*entries)) files.push_back(entries->path());
    }
    // Byte order of the names: capitals before small letters, a shorter name before its extensions.
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });

    JsonValue fonts = JsonValue::array();
    for (const auto& file : files) {
        JsonValue families = JsonValue::array();
        if (auto mapped = platform::MappedFile::open(file, k_font_file_bytes))
            for (auto& name : font_file_families((*mapped)->bytes())) families.push_back(std::move(name));
        fonts.push_back({{"families", std::move(families)}, {"file", to_valid_utf8(file.filename().string())}});
    }
    return JsonValue{{"dir", to_valid_utf8(dir.string())}, {"fonts", std::move(fonts)}};
}

Result<JsonValue> list_fonts(const ShellHandle& shell) { return list_fonts_in(fonts_dir(shell)); }

}  // namespace velko
