#include "platform/update_transfer.h"

#include <charconv>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "config/build_config.h"
#include "lib/text.h"

namespace velko::platform {

namespace {

constexpr int max_redirects = 5;
constexpr long connect_timeout_seconds = 20;
// A transfer that moves less than one byte per second for this long has stalled.
constexpr long stall_seconds = 60;

void ensure_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct Exchange {
    const TransferRequest* request = nullptr;
    long status = 0;
    std::optional<std::uint64_t> total;
    std::vector<std::uint8_t> body;
    bool over_cap = false;
};

bool success_status(long status) { return status >= 200 && status <= 299; }

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response (after an interim one) starts afresh.
        exchange->total.reset();
        auto space = line.find(' ');
        long status = 0;
        if (space != std::string_view::npos) {
            auto digits = line.substr(space + 1, 3);
            std::from_chars(digits.data(), digits.data() + digits.size(), status);
        }
        exchange->status = status;
        return line.size();
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos && lower(line.substr(0, colon)) == "content-length") {
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
            value.remove_suffix(1);
        exchange->total = plain_content_length(value);
    }
    return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    std::size_t bytes = size * count;
    // Redirect and error bodies are not wanted.
    if (!success_status(exchange->status)) return bytes;
    if (exchange->body.size() + bytes > exchange->request->max_bytes) {
        exchange->over_cap = true;
        return 0;  // ends the transfer
    }
    exchange->body.insert(exchange->body.end(), data, data + bytes);
    if (exchange->request->on_chunk) exchange->request->on_chunk(bytes, exchange->total);
    return bytes;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One request without following redirects; next_url receives the redirect's target, if any.
Result<void> perform_once(const std::string& url, const TransferRequest& request, Exchange& exchange,
                          std::string& next_url) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return fail("the HTTP library could not start a transfer");
    std::unique_ptr<curl_slist, SlistDeleter> headers(
        curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));
    char error_text[CURL_ERROR_SIZE] = {0};
    std::string agent = format("{}/{}", config::package_name, config::version);

    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, connect_timeout_seconds);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, stall_seconds);
    if (request.total_timeout_seconds > 0) curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, request.total_timeout_seconds);
    curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error_text);

    CURLcode code = curl_easy_perform(curl.get());
    if (exchange.over_cap || code == CURLE_FILESIZE_EXCEEDED)
        return fail(format("the reply is larger than the {} bytes allowed", request.max_bytes));
    if (code != CURLE_OK)
        return fail(format("request to {} failed: {}", url, error_text[0] ? error_text : curl_easy_strerror(code)));
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    exchange.status = status;
    next_url.clear();
    if (status >= 300 && status <= 399) {
        char* location = nullptr;
        curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &location);
        if (location) next_url = location;
    }
    return ok();
}

}  // namespace

bool is_allowed_update_url(std::string_view url) {
    ensure_curl();
    CURLU* handle = curl_url();
    if (!handle) return false;
    std::string text(url);
    bool allowed = false;
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        std::string scheme_text = lower(scheme), host_text = lower(host);
        bool loopback = host_text == "127.0.0.1" || host_text == "localhost" || host_text == "[::1]";
        allowed = scheme_text == "https" || (scheme_text == "http" && loopback);
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(handle);
    return allowed;
}

std::optional<std::uint64_t> plain_content_length(std::string_view value) {
    if (value.empty()) return std::nullopt;
    for (char c : value)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return number;
}

Result<TransferReply> fetch_for_update(const TransferRequest& request) {
    ensure_curl();
    std::string url = request.url;
    for (int hop = 0; hop <= max_redirects; ++hop) {
        if (!is_allowed_update_url(url)) return fail(format("refused to fetch {}: only https is allowed", url));
        Exchange exchange;
        exchange.request = &request;
        std::string next_url;
        if (auto done = perform_once(url, request, exchange, next_url); !done) return done.failure();
        if (next_url.empty()) return TransferReply{exchange.status, std::move(exchange.body)};
        url = next_url;
    }
    return fail(format("more than {} redirects", max_redirects));
}

}  // namespace velko::platform
