// Verification of minisign signatures (Ed25519 through libsodium): the prehashed "ED" form, which signs the
// BLAKE2b-512 digest of the file, and the legacy "Ed" form, which signs the file itself. The trusted comment
// is covered by a second, global signature.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace velko::platform {

// public_key: base64 of the public-key file's text (a comment line and the key line).
// signature: the signature file's text, or its base64.
// The failure text says what did not match.
Result<void> verify_minisign(std::span<const std::uint8_t> file, std::string_view signature,
                             std::string_view public_key);

}  // namespace velko::platform
