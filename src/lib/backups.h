// Damaged store files are kept aside rather than written over: the newest as "<name>.bak", older ones as
// "<name>.bak.2" and "<name>.bak.3", so that damage found twice does not lose what the first one kept.
#pragma once

#include <filesystem>
#include <vector>

#include "lib/result.h"

namespace velko {

// The backup places of a file, newest first.
std::vector<std::filesystem::path> backup_paths(const std::filesystem::path& file);

// Moves the file to its newest backup place, older backups moving one place down. Only when every place is
// taken does the oldest go. Fails with the system's text, and then the file stays where it is.
Result<std::filesystem::path> keep_aside(const std::filesystem::path& file);

}  // namespace velko
