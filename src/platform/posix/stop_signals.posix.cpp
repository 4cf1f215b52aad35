#include "platform/stop_signals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "lib/text.h"
#include "platform/posix/file_descriptor.h"

namespace velko::platform {

namespace {

constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the loop: a handler may do next to nothing, a write is one of it.
volatile std::sig_atomic_t write_end = -1;
// Set by the first stop signal caught: the application is on its way out.
volatile std::sig_atomic_t stopping = 0;

extern "C" void on_stop_signal(int number) {
    // A second Ctrl-C or SIGTERM while the quit is still under way (its clean-up may hang on the engine's
    // helpers) is someone insisting: the signal's own action ends the process at once, as it would have
    // without this handler. A second hang-up is no one insisting and changes nothing.
    if (stopping && number != SIGHUP) {
        ::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    stopping = 1;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request to end: one more changes nothing.
    (void)!::write(write_end, &byte, 1);
    errno = saved;
}

}  // namespace

Result<int> watch_stop_signals() {
    if (write_end >= 0) return fail("the stop signals are watched already");
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(format("cannot watch the stop signals: {}", posix::system_message(errno)));
    write_end = ends[1];
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : stop_signals) {
        struct sigaction inherited {};
        if (::sigaction(number, nullptr, &inherited) != 0)
            return fail(format("cannot watch signal {}: {}", number, posix::system_message(errno)));
        // Whoever started the process ignored it on purpose (nohup, a background job of a script): the
        // host outlives the terminal as asked.
        if (inherited.sa_handler == SIG_IGN) continue;
        if (::sigaction(number, &action, nullptr) != 0)
            return fail(format("cannot watch signal {}: {}", number, posix::system_message(errno)));
    }
    return ends[0];
}

std::string read_stop_signal(int read_fd) {
    unsigned char byte = 0;
    ssize_t got;
    do {
        got = ::read(read_fd, &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) return {};
    switch (byte) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
    }
    return format("signal {}", static_cast<int>(byte));
}

}  // namespace velko::platform
