// What the update window shows of the pending update, and the date format it receives.
#pragma once

#include <string>

#include "lib/json.h"
#include "platform/updater.h"

namespace velko {

// RFC 3339: date, "T", time, a fraction of seconds only when it is not zero (trailing zeros dropped), "Z" for
// a zero offset, otherwise the sign and hours:minutes. "" for what the format cannot hold: a year outside
// 0-9999 or an offset with seconds.
std::string format_rfc3339(const platform::OffsetDateTime& value);

// {"releaseDate", "releaseNotes", "version"}, in this order.
JsonValue new_version_info(const platform::FoundUpdate& update);

}  // namespace velko
