#include "platform/update_install.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace velko::platform {

namespace {

constexpr std::array<std::uint8_t, 8> compound_document_magic{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::string_view debian_magic = "!<arch>\ndebian-binary";

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return starts_with(bytes, std::span(reinterpret_cast<const std::uint8_t*>(prefix.data()), prefix.size()));
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += ' ';
        text += part;
    }
    return text;
}

}  // namespace

Result<PackageKind> package_kind(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, std::string_view("MZ"))) return PackageKind::executable_installer;
    if (starts_with(bytes, compound_document_magic)) return PackageKind::windows_installer;
    if (starts_with(bytes, debian_magic)) return PackageKind::debian_package;
    return fail("the package is neither an installer program nor an installer package");
}

std::string package_extension(PackageKind kind) {
    switch (kind) {
        case PackageKind::executable_installer: return ".exe";
        case PackageKind::windows_installer: return ".msi";
        case PackageKind::debian_package: return ".deb";
    }
    return "";
}

InstallerStart executable_installer_start(const std::string& file, const std::vector<std::string>& app_args) {
    InstallerStart start{file, {"/P", "/R", "/UPDATE", "/ARGS"}};
    start.args.insert(start.args.end(), app_args.begin(), app_args.end());
    return start;
}

InstallerStart windows_installer_start(const std::string& file, const std::optional<std::string>& system_root,
                                       const std::vector<std::string>& app_args) {
    std::string program = system_root ? *system_root + "\\System32\\msiexec.exe" : std::string("msiexec.exe");
    return {program,
            {"/i", file, "/passive", "/promptrestart", "AUTOLAUNCHAPP=True",
             "LAUNCHAPPARGS=\"" + joined(app_args) + "\""}};
}

}  // namespace velko::platform
