// The display fonts of the installation's "fonts" folder, as the pages register them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"
#include "platform/shell.h"

namespace velko {

// A regular file (not a link) named *.ttf, *.otf, *.ttc or *.otc, any ASCII case.
bool is_font_file(const std::filesystem::directory_entry& entry);

// The distinct family names of every face of one font file or collection, in face order; empty for
// bytes that are no font.
std::vector<std::string> font_file_families(std::span<const std::uint8_t> bytes);

// {"dir", "fonts": [{"families", "file"}]} for the folder, files in byte order of their names.
Result<JsonValue> list_fonts_in(const std::filesystem::path& dir);

// list_fonts_in for fonts_dir(shell).
Result<JsonValue> list_fonts(const ShellHandle& shell);

}  // namespace velko
