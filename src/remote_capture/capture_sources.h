// The capture sources offered to the remote-control peer: visible titled windows front to back (at most
// 50) and one screen source per monitor, each with a small JPEG thumbnail.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json.h"
#include "lib/result.h"
#include "platform/capture.h"

namespace velko {

inline constexpr std::size_t max_window_sources = 50;
inline constexpr std::int32_t thumbnail_max_width = 180;

// The title under which a window is listed: decoded, trimmed; none for a blank title or the desktop's
// own "Program Manager".
std::optional<std::string> listed_title(const std::u16string& title);

// "data:image/jpeg;base64,..." of the grab scaled to 180 pixels wide, or "" when there is none.
std::string thumbnail_url(const std::optional<platform::GrabbedImage>& grabbed);

JsonValue window_source(std::int64_t handle, const std::string& title, const std::string& thumbnail);
JsonValue screen_source(std::uint32_t number, const std::string& thumbnail);

// The whole list, windows first; fails only when the desktop cannot be reached.
Result<JsonValue> enumerate_capture_sources();

}  // namespace velko
