// Prints how long list_materials takes for 1,000 stored materials and list_fonts for folders of 20 fonts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "commands/font_list.h"
#include "material/material_store.h"

namespace fs = std::filesystem;
using velko::MaterialEntry;

namespace {

struct Figures {
    double median_ms = 0;
    double min_ms = 0;
};

Figures time_runs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Hard links share the bytes without copying them; another file system gets a copy.
void place_font(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (error) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void bench_materials(const fs::path& root, std::size_t thumb_size) {
    auto store = root / "materials";
    fs::create_directories(store);
    std::mt19937 random(7);
    std::string thumb(thumb_size, '\0');
    for (auto& byte : thumb) byte = static_cast<char>(random());
    std::vector<MaterialEntry> entries;
    for (int i = 0; i < 1000; ++i) {
        MaterialEntry entry;
        entry.id = "material-" + std::to_string(i);
        entry.name = "Score bar " + std::to_string(i);
        entry.created_at = "2026-01-01 12:00";
        entry.mtr_type = "score_bar";
        entry.updated_at = 1767225600000ull + static_cast<std::uint64_t>(random() % 100000);
        fs::create_directories(store / entry.id);
        write_bytes(store / entry.id / "material.json", "{}");
        write_bytes(store / entry.id / "thumb.png", thumb);
        entries.push_back(std::move(entry));
    }
    if (!velko::write_index(store, entries)) std::printf("index write failed\n");
    std::size_t listed = 0;
    auto figures = time_runs(15, [&] {
        auto answer = velko::list_materials_in(store);
        listed = answer ? answer->size() : 0;
    });
    std::printf("list_materials, %zu materials with %zu-byte thumbnails: median %.2f ms, min %.2f ms\n", listed,
                thumb_size, figures.median_ms, figures.min_ms);
}

void bench_fonts(const fs::path& dir, const char* label) {
    std::size_t files = 0;
    auto figures = time_runs(9, [&] {
        auto answer = velko::list_fonts_in(dir);
        files = answer ? (*answer)["fonts"].size() : 0;
    });
    std::printf("list_fonts, %zu %s: median %.2f ms, min %.2f ms\n", files, label, figures.median_ms, figures.min_ms);
}

}  // namespace

int main() {
    auto root = fs::temp_directory_path() / ("velko-store-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(root);

    bench_materials(root / "small", 8 * 1024);
    bench_materials(root / "large", 64 * 1024);

    // 20 copies of a tiny test font.
    auto tiny = root / "fonts-tiny";
    fs::create_directories(tiny);
    auto fixture = fs::path(__FILE__).parent_path().parent_path() / "tests/commands/fonts/collection.ttc";
    for (int i = 0; i < 20; ++i) place_font(fixture, tiny / ("font-" + std::to_string(i) + ".ttc"));
    bench_fonts(tiny, "tiny collections");

    // 20 system fonts, the large CJK collections first, as an installation's display fonts would be.
    std::vector<fs::path> system_fonts;
    for (auto& entry :
         fs::recursive_directory_iterator("/usr/share/fonts", fs::directory_options::skip_permission_denied)) {
        auto extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".ttf" || extension == ".otf" || extension == ".ttc"))
            system_fonts.push_back(entry.path());
    }
    std::sort(system_fonts.begin(), system_fonts.end(),
              [](const fs::path& a, const fs::path& b) { return fs::file_size(a) > fs::file_size(b); });
    if (system_fonts.size() >= 20) {
        auto system = root / "fonts-system";
        fs::create_directories(system);
        std::uintmax_t total = 0;
        for (int i = 0; i < 20; ++i) {
            place_font(system_fonts[static_cast<std::size_t>(i)],
                       system / (std::to_string(100 + i) + "-" +
                                 system_fonts[static_cast<std::size_t>(i)].filename().string()));
            total += fs::file_size(system_fonts[static_cast<std::size_t>(i)]);
        }
        std::string label = "largest system fonts (" + std::to_string(total / (1024 * 1024)) + " MiB)";
        bench_fonts(system, label.c_str());
    } else {
        std::printf("list_fonts, system fonts: fewer than 20 under /usr/share/fonts, skipped\n");
    }

    fs::remove_all(root);
    return 0;
}
