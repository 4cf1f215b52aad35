#include "commands/system_info.h"

namespace velko {

JsonValue host_system_info(unsigned logical_processors, const std::string& platform_name) {
    return JsonValue{{"arch", "x86_64"},
                     {"cpu", 0},
                     {"cpuCores", logical_processors == 0 ? 1u : logical_processors},
                     {"cpuLoadPercent", "0.0"},
                     {"cpuModel", "Unknown"},
                     {"freeMemory", "0"},
                     {"memoryUsagePercent", "0.0"},
                     {"platform", platform_name},
                     {"totalMemory", "0"},
                     {"usedMemory", "0"}};
}

}  // namespace velko
