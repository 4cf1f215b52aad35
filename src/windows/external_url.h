// External pages a window may show instead of the application: absolute http and https URLs only, so a
// request cannot point a window at local files or other schemes.
#pragma once

#include <string_view>

#include "lib/result.h"

namespace velko {

// The failure text is the parser's message.
Result<void> check_external_url(std::string_view url);

}  // namespace velko
