// The update manifest's rules, apart from any transfer: semantic versions, RFC 3339 dates and the
// manifest's fields.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"
#include "platform/updater.h"

namespace velko::platform {

struct SemanticVersion {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
};

// "1.2.3", "1.2.3-beta.1", "1.2.3+build.5" (build metadata is read and ignored); a leading "v" is accepted.
Result<SemanticVersion> parse_semantic_version(std::string_view text);
// Precedence as semantic versioning orders it: a pre-release sorts before its release.
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b);

// "2026-12-16T08:30:00+08:00", with an optional fraction of seconds and "Z" for UTC.
Result<OffsetDateTime> parse_rfc3339(std::string_view text);

// Reads a manifest; none when its version is not newer than current_version. The failure texts name the
// field at fault.
Result<std::optional<FoundUpdate>> read_manifest(std::string_view json_text, std::string_view current_version,
                                                 std::string_view target);

}  // namespace velko::platform
