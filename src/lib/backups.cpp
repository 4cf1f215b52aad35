#include "lib/backups.h"

#include <string>
#include <system_error>

namespace velko {

namespace {

constexpr int k_generations = 3;

bool taken(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace

std::vector<std::filesystem::path> backup_paths(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> paths;
    paths.push_back(std::filesystem::path(file) += ".bak");
    for (int generation = 2; generation <= k_generations; ++generation)
        paths.push_back(std::filesystem::path(file) += ".bak." + std::to_string(generation));
    return paths;
}

Result<std::filesystem::path> keep_aside(const std::filesystem::path& file) {
    if (!taken(file)) return fail(std::make_error_code(std::errc::no_such_file_or_directory).message());
    auto places = backup_paths(file);
    std::size_t free = 0;
    while (free < places.size() && taken(places[free])) ++free;
    std::error_code error;
    if (free == places.size()) {
        free = places.size() - 1;
        // A folder with something in it is not a backup of ours: it stops the move rather than going.
        std::filesystem::remove(places[free], error);
        if (error) return fail(error.message());
    }
    for (std::size_t place = free; place > 0; --place) {
        std::filesystem::rename(places[place - 1], places[place], error);
        if (error) return fail(error.message());
    }
    std::filesystem::rename(file, places[0], error);
    if (error) return fail(error.message());
    return places[0];
}

}  // namespace velko
