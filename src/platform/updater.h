// The shell's updater service: reads the update manifest, compares its version with the running one,
// downloads the package with progress, verifies its minisign signature and starts the installer. The core
// reaches it through UpdaterService, which tests replace with their own. Transfers use libcurl on the
// calling thread: call them from the blocking pool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/result.h"

namespace velko::platform {

// A date and time with the UTC offset it was written with (not converted to UTC).
struct OffsetDateTime {
    std::int32_t year = 1970;
    std::uint8_t month = 1, day = 1;
    std::uint8_t hour = 0, minute = 0, second = 0;
    std::uint32_t nanosecond = 0;
    std::int32_t offset_seconds = 0;  // east of UTC
    bool operator==(const OffsetDateTime&) const = default;
};

// A newer version found in the manifest, with what its download needs.
struct FoundUpdate {
    std::string version;
    std::optional<OffsetDateTime> date;
    std::optional<std::string> notes;
    std::string url;
    std::string signature;  // the minisign signature text, or its base64
};

struct UpdaterSettings {
    std::string endpoint;          // the manifest's URL
    std::string public_key;        // base64 of the minisign public-key file
    std::string current_version;   // the running version
    std::string target;            // the manifest's platforms member for this build
    std::vector<std::string> app_args;  // the application's own command-line arguments
};

// Called once per received chunk of the package: its size, and the reply's total length when known.
using ChunkCallback = std::function<void(std::size_t chunk_bytes, std::optional<std::uint64_t> total)>;

class Updater {
public:
    virtual ~Updater() = default;
    // None when the manifest's version is not newer than the running one.
    virtual Result<std::optional<FoundUpdate>> check() = 0;
    // The package bytes once the whole reply arrived and its signature verified.
    virtual Result<std::vector<std::uint8_t>> download(const FoundUpdate& update, const ChunkCallback& on_chunk) = 0;
    // Writes the package to a file of its own and starts its installer, waiting only a short while for an
    // early failure; before_start runs once the package and the installer program are ready, just before
    // the start. The caller then ends the process; a failure means no installer took the package, and when
    // before_start ran the caller undoes it.
    virtual Result<void> install(const FoundUpdate& update, std::span<const std::uint8_t> bytes,
                                 const std::function<void()>& before_start) = 0;
};

// Registered as shared state; the host builds one updater per check or download.
struct UpdaterService {
    std::function<Result<std::unique_ptr<Updater>>(const UpdaterSettings& settings)> build;
};

// The real service: libcurl transfers, libsodium verification, the platform's installer start.
UpdaterService default_updater_service();

// The manifest member that names this build's package: "linux-x86_64" here, "windows-x86_64" on Windows.
std::string updater_target();

}  // namespace velko::platform
