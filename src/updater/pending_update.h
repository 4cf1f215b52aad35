// The update state that setup registers: the newest update a check found and the verified package of the
// last download. Each has its own lock and no operation holds both: take one, copy or move what is needed,
// release it, then take the other.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/dispatcher.h"
#include "platform/updater.h"

namespace velko {

// A verified package and the version it was downloaded for: bytes are installed only for the update that
// is pending when the installation starts.
struct StoredPackage {
    std::string version;
    std::vector<std::uint8_t> bytes;
};

struct PendingUpdate {
    std::mutex update_mutex;
    std::optional<platform::FoundUpdate> update;

    std::mutex package_mutex;
    std::optional<StoredPackage> package;

    // One download at a time.
    std::atomic<bool> downloading{false};
    // The answer of the installation that started: the process is ending, so it is never given.
    std::mutex installing_mutex;
    std::optional<Responder> installing;
};

}  // namespace velko
