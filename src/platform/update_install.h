// Starting an update package's installer. The kind of package is read from its first bytes; the start
// commands are composed here for every kind so that each backend starts only what its system can run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/result.h"

namespace velko::platform {

enum class PackageKind {
    executable_installer,  // "MZ"
    windows_installer,     // a compound document (.msi)
    debian_package,        // an "ar" archive whose first member is "debian-binary"
};

Result<PackageKind> package_kind(std::span<const std::uint8_t> bytes);
// ".exe", ".msi", ".deb".
std::string package_extension(PackageKind kind);

struct InstallerStart {
    std::string program;
    std::vector<std::string> args;
};

// The passive install of an executable installer: the file itself with "/P", "/R", "/UPDATE", "/ARGS"
// and then the application's own arguments.
InstallerStart executable_installer_start(const std::string& file, const std::vector<std::string>& app_args);
// The passive install through the Windows Installer: msiexec under system_root ("msiexec.exe" when none).
InstallerStart windows_installer_start(const std::string& file, const std::optional<std::string>& system_root,
                                       const std::vector<std::string>& app_args);

// Writes the package to a new file of its own (created exclusively, with an unpredictable name, kept after
// the process ends) and starts its installer; before_start runs just before the start, once the program is
// known to exist. The installer is waited for only a short while: one that exits with a failure in that time
// fails the start. A failure means no installer took the package (the file is removed again); when
// before_start has run the caller must undo it.
Result<void> start_package_installer(std::span<const std::uint8_t> bytes, const std::vector<std::string>& app_args,
                                     const std::function<void()>& before_start);

}  // namespace velko::platform
