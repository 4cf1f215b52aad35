// The updater's own HTTP transfers (libcurl, blocking): the manifest and the package. Only https URLs are
// fetched, plain http only on the loopback host where the test servers run; every redirect is checked
// against the same rule; replies are capped in size and never requested compressed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace velko::platform {

// True for https URLs and for http URLs on 127.0.0.1, localhost or [::1].
bool is_allowed_update_url(std::string_view url);

struct TransferRequest {
    std::string url;
    std::string accept;
    std::uint64_t max_bytes = 0;
    long total_timeout_seconds = 0;  // 0: none (a large package may take long); stalls end it anyway
    // Called per chunk of a successful reply (status 200-299) with the chunk's size and the reply's
    // Content-Length when it is a plain decimal number.
    std::function<void(std::size_t chunk_bytes, std::optional<std::uint64_t> total)> on_chunk;
};

struct TransferReply {
    long status = 0;
    std::vector<std::uint8_t> body;  // empty unless the status is 200-299
};

// A failure is a transfer that did not complete (refused URL, network, size cap); any status is a reply.
Result<TransferReply> fetch_for_update(const TransferRequest& request);

// "Content-Length" as a plain decimal number; none for anything else.
std::optional<std::uint64_t> plain_content_length(std::string_view value);

}  // namespace velko::platform
