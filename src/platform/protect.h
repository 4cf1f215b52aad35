// Data protection for the current user: bytes that only the same user on the same machine can read back.
// Here a per-user key file and XChaCha20-Poly1305; on Windows the system's data protection (DPAPI).
#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"

namespace velko::platform {

// Seals the bytes for the current user; no prompt. The key is created on first use.
Result<std::string> protect_for_user(std::string_view plain);

// Opens bytes sealed by protect_for_user; fails cleanly on anything else (plain text included).
Result<std::string> unprotect_for_user(std::string_view sealed);

}  // namespace velko::platform
