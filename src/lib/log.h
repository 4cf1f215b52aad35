// One line per message, no level word, no time stamp; lines from different threads never interleave.
#pragma once

#include <string_view>

namespace velko {

void log_stdout(std::string_view line);
void log_stderr(std::string_view line);

}  // namespace velko
