#include "lib/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace velko {

namespace {
std::mutex& log_mutex() {
    static std::mutex mutex;
    return mutex;
}

void write_line(std::FILE* stream, std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    std::lock_guard lock(log_mutex());
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}
}  // namespace

void log_stdout(std::string_view line) { write_line(stdout, line); }
void log_stderr(std::string_view line) { write_line(stderr, line); }

}  // namespace velko
