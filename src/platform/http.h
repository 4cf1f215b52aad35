// The pages' HTTP client: requests only to a fixed set of origins, redirects followed by hand with every hop
// checked against that scope, http and https only, connect and total time-outs, cancel by key, and a cap on
// transfers under way so that hung calls cannot pile up. Transfers run on one thread of the client's own;
// nothing here waits on the async run time's pools. Backend: http.curl.cpp (libcurl).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.h"

namespace velko::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;  // bytes, sent as they are
    std::chrono::milliseconds connect_timeout{10000};
    // For the whole exchange, redirects included.
    std::chrono::milliseconds total_timeout{60000};
};

struct HttpReply {
    long status = 0;
    std::string url;  // the address that gave this reply, after redirects
    HttpHeaders headers;  // of the final reply, in the order received
    std::string body;     // bytes
};

struct HttpClientOptions {
    // "scheme://host[:port]" each; a URL is in scope when its scheme, host and port equal one of them.
    std::vector<std::string> allowed_origins;
    std::size_t max_concurrent = 6;  // further requests wait their turn
    std::size_t max_redirects = 10;
    std::size_t max_reply_bytes = 64u << 20;
};

// Runs exactly once per request, on the client's own thread; it must not block.
using HttpDone = std::function<void(Result<HttpReply>)>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Queues the request under a key of the caller's choice; a key still in use is refused at once.
    virtual void send(std::string key, HttpRequest request, HttpDone done) = 0;
    // Stops a queued or running request, which then fails with "request cancelled"; false for an unknown key.
    virtual bool cancel(const std::string& key) = 0;
    // Requests queued or under way.
    virtual std::size_t pending() const = 0;
};

Result<std::unique_ptr<HttpClient>> make_http_client(HttpClientOptions options);

// True when the absolute URL uses http or https, carries no user info and names one of the origins.
bool http_url_in_scope(std::string_view url, const std::vector<std::string>& allowed_origins);

// A method name that is a token (letters, digits and "!#$%&'*+-.^_`|~"): nothing that could end the request
// line early.
bool http_method_valid(std::string_view method);

// A GET without a body and without credentials (no Authorization, Cookie or Proxy-Authorization header):
// the only kind of request the pages may send to the file storage, whose images they inline.
bool http_anonymous_get(const HttpRequest& request);

inline constexpr std::string_view http_cancelled_text = "request cancelled";
inline constexpr std::string_view http_timed_out_text = "request timed out";

}  // namespace velko::platform
