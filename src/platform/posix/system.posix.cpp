#include "platform/system.h"

#include <cstdlib>

#include <unistd.h>

namespace velko::platform {

unsigned logical_processor_count() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<unsigned>(count) : 0;
}

std::string os_platform_name() { return "linux"; }

std::string executable_suffix() { return ""; }

std::optional<std::string> get_env_var(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

bool running_as_admin() { return geteuid() == 0; }

std::string os_locale_tag() {
    // The variables the C library reads for the language of messages, strongest first.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto value = get_env_var(variable);
        if (value && !value->empty()) return locale_tag_of(*value);
    }
    return locale_tag_of("");
}

}  // namespace velko::platform

namespace velko::platform {

namespace {
std::optional<std::string> xdg_folder(const char* variable, const char* fallback_below_home) {
    if (auto value = get_env_var(variable); value && !value->empty() && (*value)[0] == '/') return value;
    auto home = get_env_var("HOME");
    if (!home || home->empty()) return std::nullopt;
    return *home + "/" + fallback_below_home;
}
}  // namespace

std::optional<std::string> user_data_root() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }
std::optional<std::string> user_config_root() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

}  // namespace velko::platform
