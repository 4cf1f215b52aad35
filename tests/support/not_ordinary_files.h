// Files that are not ordinary files, in the places where the host expects one, and a way to call code that
// may block on them without letting a blocked call hang the test run.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "support/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velko::testing {

// A FIFO nobody writes: opening it to read waits for a writer, reading it waits for bytes.
inline void make_fifo(const std::filesystem::path& path) { ::mkfifo(path.c_str(), 0600); }

// Frees a reader blocked on the FIFO: a writer comes and goes, so its open returns and its read sees the end.
inline void free_fifo_reader(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
}

// The bytes of an ordinary file, or a mark for anything else: a check after a failed step must not block on
// a FIFO the code under test moved there.
inline std::string bytes_if_ordinary(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return "(not an ordinary file)";
    return read_file(path);
}

// Runs `call` on a thread of its own and answers whether it ended within `limit`. When it did not, `unblock`
// (for a FIFO: free_fifo_reader) is run until the call ends, so that the test fails instead of hanging.
inline bool ends_within(std::chrono::milliseconds limit, const std::function<void()>& call,
                        const std::function<void()>& unblock) {
    std::promise<void> done;
    auto ended = done.get_future();
    std::thread runner([&] {
        call();
        done.set_value();
    });
    bool in_time = ended.wait_for(limit) == std::future_status::ready;
    while (ended.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) unblock();
    runner.join();
    return in_time;
}

}  // namespace velko::testing
