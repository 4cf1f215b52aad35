#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/update_install.h"
#include "support/temp_folder.h"
#include "test_signer.h"

namespace velko {
namespace {

using namespace std::chrono_literals;
using platform::PackageKind;

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(PackageKind, IsReadFromTheFirstBytes) {
    struct Case {
        std::string bytes;
        std::optional<PackageKind> kind;
    } cases[] = {
        {"MZ\x90\x00", PackageKind::executable_installer},
        {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00", 9), PackageKind::windows_installer},
        {"!<arch>\ndebian-binary   1702", PackageKind::debian_package},
        {"!<arch>\ncontrol.tar", std::nullopt},  // an archive, but not a Debian package
        {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), std::nullopt},
        {"M", std::nullopt},
        {"PK\x03\x04", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto kind = platform::package_kind(bytes_of(c.bytes));
        EXPECT_EQ(kind ? std::optional(*kind) : std::nullopt, c.kind) << c.bytes;
    }
}

TEST(InstallerStart, ComposesThePassiveInstallOfEachWindowsKind) {
    auto exe = platform::executable_installer_start("C:\\Temp\\u.exe", {"--from", "tray"});
    EXPECT_EQ(exe.program, "C:\\Temp\\u.exe");
    EXPECT_EQ(exe.args, (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS", "--from", "tray"}));
    EXPECT_EQ(platform::executable_installer_start("u.exe", {}).args,
              (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS"}));

    auto msi = platform::windows_installer_start("C:\\Temp\\u.msi", std::string("C:\\Windows"), {"--a", "b"});
    EXPECT_EQ(msi.program, "C:\\Windows\\System32\\msiexec.exe");
    EXPECT_EQ(msi.args, (std::vector<std::string>{"/i", "C:\\Temp\\u.msi", "/passive", "/promptrestart",
                                                  "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=\"--a b\""}));
    auto bare = platform::windows_installer_start("u.msi", std::nullopt, {});
    EXPECT_EQ(bare.program, "msiexec.exe");
    EXPECT_EQ(bare.args.back(), "LAUNCHAPPARGS=\"\"");
}

TEST(InstallerStart, WindowsPackagesAndUnknownBytesFailBeforeAnythingStarts) {
    for (const std::string& bytes : {std::string("MZ...."), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),
                                     std::string("#!/bin/sh\n")}) {
        bool started = false;
        auto result = platform::start_package_installer(bytes_of(bytes), {}, [&] { started = true; });
        EXPECT_FALSE(result) << bytes;
        EXPECT_FALSE(started);
    }
}

// The test installer records its argument, whether a descriptor the host left open reached it, and what its
// standard input is.
TEST(InstallerStart, ADebianPackageGoesToTheInstallerAsAPrivateFileWithNoInheritedDescriptors) {
    testing::TempFolder folder;
    auto report = folder / "report";
    auto installer = folder / "installer.sh";
    testing::write_file(installer, "#!/bin/sh\n"
                                   "{ echo \"$1\"; if [ -e /proc/$$/fd/77 ]; then echo leaked; else echo closed; fi;\n"
                                   "  readlink /proc/$$/fd/0; } > '" + report.string() + ".tmp'\n"
                                   "mv '" + report.string() + ".tmp' '" + report.string() + "'\n");
    ::chmod(installer.c_str(), 0755);
    ::setenv("VELKO_TEST_INSTALLER", installer.c_str(), 1);
    // A descriptor without close-on-exec, as the hub's sockets are.
    int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(::dup2(leaky, 77), 0);

    auto package = testing::debian_package(2048);
    bool cleaned_up = false;
    auto started = platform::start_package_installer(bytes_of(package), {}, [&] { cleaned_up = true; });
    ::close(77);
    ::close(leaky);
    ::unsetenv("VELKO_TEST_INSTALLER");
    ASSERT_TRUE(started) << started.error();
    EXPECT_TRUE(cleaned_up);

    auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!std::filesystem::exists(report) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    auto lines = testing::read_file(report);
    auto file = lines.substr(0, lines.find('\n'));
    EXPECT_TRUE(file.ends_with(".deb")) << file;
    EXPECT_NE(file.find("velko-update-"), std::string::npos) << file;
    EXPECT_EQ(lines.substr(file.size() + 1), "closed\n/dev/null\n");
    // The file holds the package and stays for the installer.
    EXPECT_EQ(testing::read_file(file), package);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    std::filesystem::remove(file);
}

// No clean-up for a program that is not there; an opener that exits with a failure (no handler for the
// package) fails the start after the clean-up, and the package file goes again.
TEST(InstallerStart, AnInstallerThatIsMissingOrFailsFailsTheStart) {
    testing::TempFolder folder;
    auto failing = folder / "failing.sh";
    auto handed = folder / "handed";
    testing::write_file(failing, "#!/bin/sh\necho \"$1\" > '" + handed.string() + "'\nexit 4\n");
    ::chmod(failing.c_str(), 0755);
    auto not_executable = folder / "plain.sh";
    testing::write_file(not_executable, "#!/bin/sh\nexit 0\n");
    struct Case {
        std::string program;
        bool cleaned_up;
        std::string error;
    } cases[] = {
        {"/nonexistent/velko-installer", false, "/nonexistent/velko-installer"},
        {"velko-installer-not-in-path", false, "velko-installer-not-in-path"},
        {not_executable.string(), false, not_executable.string()},
        {failing.string(), true, "exited with code 4"},
    };
    for (const auto& c : cases) {
        ::setenv("VELKO_TEST_INSTALLER", c.program.c_str(), 1);
        bool cleaned_up = false;
        auto started =
            platform::start_package_installer(bytes_of(testing::debian_package()), {}, [&] { cleaned_up = true; });
        ::unsetenv("VELKO_TEST_INSTALLER");
        ASSERT_FALSE(started) << c.program;
        EXPECT_NE(started.error().find(c.error), std::string::npos) << started.error();
        EXPECT_EQ(cleaned_up, c.cleaned_up) << c.program;
    }
    auto file = testing::read_file(handed);
    file.pop_back();
    EXPECT_TRUE(file.ends_with(".deb")) << file;
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

}  // namespace
}  // namespace velko
