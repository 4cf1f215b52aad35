// Data protection for the current user: bytes that only the same user on the same machine can read back.
// Here a per-user key file and XChaCha20-Poly1305; on Windows the system's data protection (DPAPI).
#pragma once

#include <string>
#include <string_view>

#include "lib/result.h"

namespace velko::platform {

// Seals the bytes for the current user; no prompt. The key is created on first use, and replaced when the
// key file is unusable (emptied or cut short).
Result<std::string> protect_for_user(std::string_view plain);

// Why sealed bytes did not open. Bytes that were read and are wrong (the sealed bytes, or a key file of the
// wrong size) are damaged; a key that cannot be read now (missing, as under another configuration folder;
// no access; not a file) is unavailable, and a later start may open the same bytes.
enum class UnprotectFailure { damaged, key_unavailable };

// Opens bytes sealed by protect_for_user; fails cleanly on anything else (plain text included). On failure
// `why`, when given, says which kind it was.
Result<std::string> unprotect_for_user(std::string_view sealed, UnprotectFailure* why = nullptr);

// The bytes carry the mark of protect_for_user, whether or not this user can open them: plain text never
// does, so a store with the mark that cannot be opened is damaged rather than plain.
bool looks_protected(std::string_view bytes);

}  // namespace velko::platform
