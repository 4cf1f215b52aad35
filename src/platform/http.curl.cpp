#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "lib/text.h"
#include "platform/http.h"

namespace velko::platform {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

struct UrlParts {
    std::string scheme, host, port;
    std::string url;  // the whole address, normalised
    bool has_user_info = false;
    std::string origin() const { return scheme + "://" + host + ":" + port; }
};

// Reads an address the way the transfer will, so that the scope check and the request agree. With a base,
// a relative address is resolved against it (a redirect's "Location").
std::optional<UrlParts> parse_url(std::string_view url, std::string_view base = {}) {
    CURLU* handle = curl_url();
    if (!handle) return std::nullopt;
    std::optional<UrlParts> result;
    auto get = [&](CURLUPart part, std::string& out, unsigned flags) {
        char* value = nullptr;
        if (curl_url_get(handle, part, &value, flags) != CURLUE_OK || !value) return false;
        out = value;
        curl_free(value);
        return true;
    };
    const bool base_ok = base.empty() || curl_url_set(handle, CURLUPART_URL, std::string(base).c_str(), 0) == CURLUE_OK;
    if (base_ok && curl_url_set(handle, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK) {
        UrlParts parts;
        std::string user, password;
        if (get(CURLUPART_SCHEME, parts.scheme, 0) && get(CURLUPART_HOST, parts.host, 0) &&
            get(CURLUPART_PORT, parts.port, CURLU_DEFAULT_PORT) && get(CURLUPART_URL, parts.url, 0)) {
            parts.has_user_info = get(CURLUPART_USER, user, 0) || get(CURLUPART_PASSWORD, password, 0);
            parts.scheme = lower(parts.scheme);
            parts.host = lower(parts.host);
            result = std::move(parts);
        }
    }
    curl_url_cleanup(handle);
    return result;
}

std::optional<std::string> origin_of(std::string_view url) {
    auto parts = parse_url(url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->has_user_info) return std::nullopt;
    return parts->origin();
}

// Header names are tokens; values may not break out of their line.
bool valid_header(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c <= 32 || c >= 127 || c == ':' || c == '(' || c == ')' || c == ',' || c == ';' || c == '"') return false;
    }
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// Headers the transfer itself decides; a caller may not set them.
bool transport_header(const std::string& name) {
    static const std::set<std::string> managed{"host", "content-length", "transfer-encoding", "connection",
                                               "expect", "upgrade", "te", "keep-alive", "proxy-connection"};
    return managed.contains(lower(name));
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::string> header_value(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers)
        if (lower(key) == name) return value;
    return std::nullopt;
}

struct Transfer {
    std::string key;
    HttpRequest request;
    HttpDone done;
    std::chrono::steady_clock::time_point deadline;
    std::size_t redirects = 0;
    std::size_t max_reply_bytes = 0;
    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    HttpReply reply;
    bool too_large = false;
    char error[CURL_ERROR_SIZE] = {};

    void release() {
        if (easy) curl_easy_cleanup(easy);
        if (header_list) curl_slist_free_all(header_list);
        easy = nullptr;
        header_list = nullptr;
    }
    ~Transfer() { release(); }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->reply.body.size() + bytes > transfer->max_reply_bytes) {
        transfer->too_large = true;
        return 0;  // ends the transfer
    }
    transfer->reply.body.append(data, bytes);
    return bytes;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A new reply begins (after an interim "100 Continue"): only the last one's headers count.
        transfer->reply.headers.clear();
        return bytes;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return bytes;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    transfer->reply.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return bytes;
}

class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient(HttpClientOptions options, CURLM* multi) : m_options(std::move(options)), m_multi(multi) {
        m_thread = std::thread([this] { loop(); });
    }

    ~CurlHttpClient() override {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        curl_multi_wakeup(m_multi);
        m_thread.join();
        for (auto& [easy, transfer] : m_running) curl_multi_remove_handle(m_multi, easy);
        m_running.clear();
        m_queued.clear();
        curl_multi_cleanup(m_multi);
    }

    void send(std::string key, HttpRequest request, HttpDone done) override {
        std::string refusal;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                refusal = "the HTTP client has stopped";
            } else if (m_keys.contains(key)) {
                refusal = "request id already in use";
            } else {
                m_keys.insert(key);
                auto transfer = std::make_unique<Transfer>();
                transfer->key = std::move(key);
                transfer->request = std::move(request);
                transfer->done = std::move(done);
                transfer->deadline = std::chrono::steady_clock::now() + transfer->request.total_timeout;
                transfer->max_reply_bytes = m_options.max_reply_bytes;
                m_queued.push_back(std::move(transfer));
            }
        }
        if (!refusal.empty()) return done(fail(refusal));
        curl_multi_wakeup(m_multi);
    }

    bool cancel(const std::string& key) override {
        {
            std::lock_guard lock(m_mutex);
            if (!m_keys.contains(key)) return false;
            m_cancelled.insert(key);
        }
        curl_multi_wakeup(m_multi);
        return true;
    }

    std::size_t pending() const override {
        std::lock_guard lock(m_mutex);
        return m_keys.size();
    }

private:
    void loop() {
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> cancelled;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping) return;
                take_cancellations(cancelled);
            }
            for (auto& transfer : cancelled) finish(*transfer, fail(std::string(http_cancelled_text)));
            start_queued();
            int running = 0;
            curl_multi_perform(m_multi, &running);
            collect_done();
            // A redirect's next hop waits in the queue: start it at once rather than after the poll.
            if (startable()) continue;
            curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
        }
    }

    bool startable() {
        std::lock_guard lock(m_mutex);
        return !m_queued.empty() && m_running.size() < m_options.max_concurrent;
    }

    // Under the lock: cancelled requests leave the queue or the running set.
    void take_cancellations(std::deque<std::unique_ptr<Transfer>>& out) {
        for (const auto& key : m_cancelled) {
            auto queued = std::find_if(m_queued.begin(), m_queued.end(), [&](auto& t) { return t->key == key; });
            if (queued != m_queued.end()) {
                out.push_back(std::move(*queued));
                m_queued.erase(queued);
                continue;
            }
            for (auto it = m_running.begin(); it != m_running.end(); ++it) {
                if (it->second->key != key) continue;
                curl_multi_remove_handle(m_multi, it->first);
                out.push_back(std::move(it->second));
                m_running.erase(it);
                break;
            }
        }
        m_cancelled.clear();
    }

    void start_queued() {
        for (;;) {
            std::unique_ptr<Transfer> transfer;
            {
                std::lock_guard lock(m_mutex);
                if (m_queued.empty() || m_running.size() >= m_options.max_concurrent) return;
                transfer = std::move(m_queued.front());
                m_queued.pop_front();
            }
            if (auto started = begin(*transfer); !started) {
                finish(*transfer, started.failure());
                continue;
            }
            CURL* easy = transfer->easy;
            std::lock_guard lock(m_mutex);
            m_running.emplace(easy, std::move(transfer));
        }
    }

    Result<void> begin(Transfer& transfer) {
        HttpRequest& request = transfer.request;
        if (!http_url_in_scope(request.url, m_options.allowed_origins))
            return fail(format("url not allowed by the HTTP scope: {}", request.url));
        // The method goes on the request line as it is: only a token, so that it cannot add a line.
        if (!http_method_valid(request.method)) return fail("invalid method");
        for (const auto& [name, value] : request.headers) {
            if (!valid_header(name, value)) return fail(format("invalid header: {}", name));
            if (transport_header(name)) return fail(format("header not allowed: {}", name));
        }
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(transfer.deadline - std::chrono::steady_clock::now());
        if (remaining.count() <= 0) return fail(std::string(http_timed_out_text));

        transfer.release();
        transfer.reply = HttpReply{};
        transfer.too_large = false;
        transfer.error[0] = '\0';
        transfer.easy = curl_easy_init();
        if (!transfer.easy) return fail("cannot start an HTTP transfer");
        CURL* easy = transfer.easy;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);

        const std::string method = upper(request.method);
        if (method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            if (!request.body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
            }
        }
        // No 100-continue round trip, and no content type the caller did not give.
        transfer.header_list = curl_slist_append(nullptr, "Expect:");
        bool has_content_type = false;
        for (const auto& [name, value] : request.headers) {
            has_content_type = has_content_type || lower(name) == "content-type";
            transfer.header_list = curl_slist_append(transfer.header_list, (name + ": " + value).c_str());
        }
        if (!has_content_type) transfer.header_list = curl_slist_append(transfer.header_list, "Content-Type:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.header_list);
        if (curl_multi_add_handle(m_multi, easy) != CURLM_OK) return fail("cannot start an HTTP transfer");
        return {};
    }

    void collect_done() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(m_multi, easy);
            std::unique_ptr<Transfer> transfer;
            {
                std::lock_guard lock(m_mutex);
                auto found = m_running.find(easy);
                if (found == m_running.end()) continue;
                transfer = std::move(found->second);
                m_running.erase(found);
            }
            complete(std::move(transfer), code);
        }
    }

    void complete(std::unique_ptr<Transfer> transfer, CURLcode code) {
        if (code != CURLE_OK) {
            if (transfer->too_large) return finish(*transfer, fail("reply too large"));
            if (code == CURLE_OPERATION_TIMEDOUT) return finish(*transfer, fail(std::string(http_timed_out_text)));
            std::string text = transfer->error[0] ? transfer->error : curl_easy_strerror(code);
            return finish(*transfer, fail(format("request failed: {}", text)));
        }
        long status = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        transfer->reply.status = status;
        transfer->reply.url = transfer->request.url;
        auto location = header_value(transfer->reply.headers, "location");
        if (is_redirect(status) && location) {
            if (auto followed = follow(*transfer, status, *location); !followed)
                return finish(*transfer, followed.failure());
            // Back through the queue, so the cap still holds and a cancel finds it there.
            std::lock_guard lock(m_mutex);
            m_queued.push_front(std::move(transfer));
            return;
        }
        HttpReply reply = std::move(transfer->reply);
        finish(*transfer, std::move(reply));
    }

    // Turns the transfer into the next hop of a redirect; a hop that leaves the scope is refused.
    Result<void> follow(Transfer& transfer, long status, const std::string& location) {
        if (++transfer.redirects > m_options.max_redirects) return fail("too many redirects");
        auto next = parse_url(location, transfer.request.url);
        if (!next) return fail("redirect to an unreadable address refused");
        if (!http_url_in_scope(next->url, m_options.allowed_origins))
            return fail(format("redirect out of the HTTP scope refused: {}", next->url));
        HttpRequest& request = transfer.request;
        const std::string method = upper(request.method);
        // As browsers do: 303, and 301/302 after a POST, continue as a GET without the body.
        if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
            request.method = "GET";
            request.body.clear();
            std::erase_if(request.headers, [](const auto& header) { return lower(header.first).starts_with("content-"); });
        }
        // Credentials and the device's identity stay with the origin they were meant for.
        if (origin_of(next->url) != origin_of(request.url)) {
            std::erase_if(request.headers, [](const auto& header) {
                const std::string name = lower(header.first);
                return name == "authorization" || name == "cookie" || name == "proxy-authorization" ||
                       name == "x-device-id";
            });
        }
        request.url = next->url;
        return {};
    }

    void finish(Transfer& transfer, Result<HttpReply> result) {
        transfer.release();
        {
            std::lock_guard lock(m_mutex);
            m_keys.erase(transfer.key);
        }
        if (transfer.done) transfer.done(std::move(result));
    }

    HttpClientOptions m_options;
    CURLM* m_multi;
    mutable std::mutex m_mutex;
    bool m_stopping = false;
    std::set<std::string> m_keys;  // every request not yet answered
    std::set<std::string> m_cancelled;
    std::deque<std::unique_ptr<Transfer>> m_queued;
    std::map<CURL*, std::unique_ptr<Transfer>> m_running;
    std::thread m_thread;
};

}  // namespace

bool http_url_in_scope(std::string_view url, const std::vector<std::string>& allowed_origins) {
    auto origin = origin_of(url);
    if (!origin) return false;
    return std::any_of(allowed_origins.begin(), allowed_origins.end(),
                       [&](const std::string& allowed) { return origin_of(allowed) == origin; });
}

bool http_method_valid(std::string_view method) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !method.empty() && std::all_of(method.begin(), method.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               extra.find(c) != std::string_view::npos;
    });
}

bool http_anonymous_get(const HttpRequest& request) {
    if (request.method != "GET" || !request.body.empty()) return false;
    return std::none_of(request.headers.begin(), request.headers.end(), [](const auto& header) {
        std::string name = header.first;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name == "authorization" || name == "cookie" || name == "proxy-authorization";
    });
}

Result<std::unique_ptr<HttpClient>> make_http_client(HttpClientOptions options) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (options.max_concurrent == 0) options.max_concurrent = 1;
    CURLM* multi = curl_multi_init();
    if (!multi) return fail("cannot create the HTTP client");
    return std::unique_ptr<HttpClient>(std::make_unique<CurlHttpClient>(std::move(options), multi));
}

}  // namespace velko::platform
