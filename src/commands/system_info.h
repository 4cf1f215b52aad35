// get_system_info's answer: fixed placeholders except the processor count and the platform's name.
#pragma once

#include "lib/json.h"

namespace velko {

// The logical processor count (1 when the system reports 0) and the platform's own name.
JsonValue host_system_info(unsigned logical_processors, const std::string& platform_name);

}  // namespace velko
