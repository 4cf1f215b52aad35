// Facts about the operating system and the process.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velko::platform {

// Logical processors the system reports (0 when it cannot tell).
unsigned logical_processor_count();
// The platform's own name ("linux" here; the Windows backend answers "win32").
std::string os_platform_name();
// Suffix of executable file names: "" here, ".exe" on Windows.
std::string executable_suffix();
std::optional<std::string> get_env_var(const std::string& name);
// True when the process runs with administrator rights (root).
bool running_as_admin();
// The user's language as a tag with its region, as pages know it ("zh-CN", "en-US").
std::string os_locale_tag();
// The tag of a POSIX locale name ("zh_CN.UTF-8", "de_DE@euro"): the encoding and modifier go, "_" becomes
// "-". The C and POSIX locales, and none at all, speak American English.
std::string locale_tag_of(std::string_view posix_locale);

}  // namespace velko::platform

namespace velko::platform {

// The per-user folder for application data that roams with the user (XDG data home here, the roaming
// AppData folder on Windows); none when it cannot be resolved.
std::optional<std::string> user_data_root();
// The per-user configuration folder (XDG config home here); none when it cannot be resolved.
std::optional<std::string> user_config_root();

}  // namespace velko::platform
