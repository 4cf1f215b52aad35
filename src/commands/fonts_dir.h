// The installation's display fonts: read by the font list, exposed to the pages' asset scheme and
// handed to the director console.
#pragma once

#include <filesystem>

#include "platform/shell.h"

namespace velko {

// The resource folder joined with "fonts"; the relative path "fonts" when the resource folder is unknown.
inline std::filesystem::path fonts_dir(const ShellHandle& shell) {
    auto resources = shell->resource_dir();
    return resources ? *resources / "fonts" : std::filesystem::path("fonts");
}

}  // namespace velko
