// The pages' HTTP client against a small local server: scope, redirects, time-outs, cancel, the cap on
// transfers under way and bytes that must arrive intact both ways.
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include "platform/http.h"

namespace velko {
namespace {

using boost::asio::ip::tcp;
using namespace std::chrono_literals;
using platform::HttpReply;
using platform::HttpRequest;

struct SeenRequest {
    std::string method, path, body;
    std::map<std::string, std::string> headers;  // names in lower case
};

std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Answers by path: "/echo" returns the body it got; "/r<code>-echo" redirects to "/echo"; "/out" redirects to
// `outside`; "/r-same" redirects to "/echo" by its absolute address; "/loop" redirects to itself; "/status/502" fails; "/slow" never answers.
class TestServer {
public:
    TestServer() : m_acceptor(m_io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
        m_thread = std::thread([this] { accept_loop(); });
    }
    ~TestServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            for (auto& socket : m_sockets) {
                boost::system::error_code ignored;
                socket->shutdown(tcp::socket::shutdown_both, ignored);
                socket->close(ignored);
            }
        }
        // A blocking accept does not notice its socket closing: a last connection wakes it.
        boost::system::error_code ignored;
        tcp::socket waker(m_io);
        waker.connect(m_acceptor.local_endpoint(), ignored);
        m_thread.join();
        m_acceptor.close(ignored);
        for (auto& worker : m_workers) worker.join();
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()); }
    std::string outside;

    std::vector<SeenRequest> seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    // Waits until `count` requests have arrived; false when they do not come within `limit`.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(m_mutex);
        return m_arrived.wait_for(lock, limit, [&] { return m_seen.size() >= count; });
    }
    std::size_t open_connections() {
        std::lock_guard lock(m_mutex);
        return m_open;
    }

private:
    void accept_loop() {
        for (;;) {
            auto socket = std::make_shared<tcp::socket>(m_io);
            boost::system::error_code error;
            m_acceptor.accept(*socket, error);
            if (error) return;
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
            m_sockets.push_back(socket);
            ++m_open;
            m_workers.emplace_back([this, socket] {
                serve(*socket);
                std::lock_guard done(m_mutex);
                --m_open;
            });
        }
    }

    void serve(tcp::socket& socket) {
        boost::asio::streambuf buffer;
        boost::system::error_code error;
        boost::asio::read_until(socket, buffer, "\r\n\r\n", error);
        if (error) return;
        std::istream input(&buffer);
        SeenRequest request;
        std::string version, line;
        input >> request.method >> request.path >> version;
        std::getline(input, line);
        while (std::getline(input, line) && line != "\r") {
            auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
            if (!value.empty() && value.back() == '\r') value.pop_back();
            request.headers[lower(line.substr(0, colon))] = value;
        }
        std::size_t length = request.headers.contains("content-length") ? std::stoul(request.headers["content-length"]) : 0;
        if (buffer.size() < length) boost::asio::read(socket, buffer, boost::asio::transfer_exactly(length - buffer.size()), error);
        request.body.resize(length);
        input.read(request.body.data(), static_cast<std::streamsize>(length));
        {
            std::lock_guard lock(m_mutex);
            m_seen.push_back(request);
        }
        m_arrived.notify_all();
        std::string reply = answer(request);
        if (reply.empty()) {
            // Hold the line until the client gives up.
            char byte;
            socket.read_some(boost::asio::buffer(&byte, 1), error);
            return;
        }
        boost::asio::write(socket, boost::asio::buffer(reply), error);
        socket.shutdown(tcp::socket::shutdown_both, error);
    }

    std::string answer(const SeenRequest& request) {
        auto reply = [](int status, const std::string& extra, const std::string& body) {
            return "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
        };
        const std::string& path = request.path;
        if (path == "/echo") {
            auto auth = request.headers.contains("authorization") ? request.headers.at("authorization") : "-";
            auto type = request.headers.contains("content-type") ? request.headers.at("content-type") : "-";
            auto device = request.headers.contains("x-device-id") ? request.headers.at("x-device-id") : "-";
            auto cookie = request.headers.contains("cookie") ? request.headers.at("cookie") : "-";
            auto lang = request.headers.contains("accept-language") ? request.headers.at("accept-language") : "-";
            return reply(200,
                         "Content-Type: application/octet-stream\r\nX-Method: " + request.method + "\r\nX-Auth: " + auth +
                             "\r\nX-Type: " + type + "\r\nX-Device: " + device + "\r\nX-Cookie: " + cookie +
                             "\r\nX-Lang: " + lang + "\r\nX-Repeated: a\r\nX-Repeated: b\r\n",
                         request.body);
        }
        if (path.starts_with("/r") && path.ends_with("-echo")) return reply(std::stoi(path.substr(2, 3)), "Location: /echo\r\n", "");
        if (path == "/relative/deeper") return reply(302, "Location: ../echo\r\n", "");
        if (path == "/out") return reply(302, "Location: " + outside + "\r\n", "");
        if (path == "/r-same") return reply(302, "Location: " + origin() + "/echo\r\n", "");
        if (path == "/loop") return reply(302, "Location: /loop\r\n", "");
        if (path == "/status/502") return reply(502, "X-Why: test\r\n", "bad gateway");
        if (path == "/slow") return "";
        return reply(404, "", "no such path");
    }

    boost::asio::io_context m_io;
    tcp::acceptor m_acceptor;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<std::thread> m_workers;
    std::vector<std::shared_ptr<tcp::socket>> m_sockets;
    std::vector<SeenRequest> m_seen;
    std::size_t m_open = 0;
    bool m_stopping = false;
};

std::string all_bytes() {
    std::string bytes;
    for (int round = 0; round < 4; ++round)
        for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    return bytes;
}

std::string header(const HttpReply& reply, const std::string& name) {
    std::string joined;
    for (const auto& [key, value] : reply.headers)
        if (lower(key) == name) joined += (joined.empty() ? "" : ", ") + value;
    return joined;
}

class HttpClientTest : public ::testing::Test {
protected:
    void make(std::size_t max_concurrent = 6, bool outside_allowed = false) {
        server.outside = outside.origin() + "/echo";
        std::vector<std::string> origins = {server.origin()};
        if (outside_allowed) origins.push_back(outside.origin());
        auto made = platform::make_http_client({.allowed_origins = origins, .max_concurrent = max_concurrent});
        ASSERT_TRUE(made) << made.error();
        client = std::move(*made);
    }

    std::future<Result<HttpReply>> send(const std::string& key, HttpRequest request) {
        auto promise = std::make_shared<std::promise<Result<HttpReply>>>();
        auto future = promise->get_future();
        client->send(key, std::move(request), [promise](Result<HttpReply> result) { promise->set_value(std::move(result)); });
        return future;
    }

    Result<HttpReply> fetch(HttpRequest request) {
        auto future = send("k" + std::to_string(next_key++), std::move(request));
        if (future.wait_for(20s) != std::future_status::ready) return fail("no answer");
        return future.get();
    }

    HttpRequest at(const std::string& path, std::string method = "GET") {
        HttpRequest request;
        request.method = std::move(method);
        request.url = server.origin() + path;
        return request;
    }

    TestServer server;
    TestServer outside;
    std::unique_ptr<platform::HttpClient> client;
    int next_key = 1;
};

TEST(HttpScope, AcceptsOnlyTheConfiguredOriginsOverHttpAndHttps) {
    const std::vector<std::string> allowed{"http://127.0.0.1:19120", "https://api.example.com"};
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"http://127.0.0.1:19120/user/profile?a=1", true},
        {"http://127.0.0.1:19120", true},
        {"HTTP://127.0.0.1:19120/x", true},
        {"https://api.example.com/x", true},
        {"https://API.example.com:443/x", true},
        {"http://127.0.0.1:19121/x", false},
        {"http://127.0.0.1:191200/x", false},
        {"http://127.0.0.1/x", false},
        {"https://127.0.0.1:19120/x", false},
        {"http://api.example.com/x", false},
        {"https://api.example.com.evil.test/x", false},
        {"https://user@api.example.com/x", false},
        {"https://api.example.com@evil.test/x", false},
        {"ftp://127.0.0.1:19120/x", false},
        {"file:///etc/passwd", false},
        {"/user/profile", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::http_url_in_scope(c.url, allowed), c.allowed) << c.url;
}

TEST(HttpScope, TheFileStorageTakesOnlyAnonymousGets) {
    struct Case {
        const char* what;
        platform::HttpRequest request;
        bool anonymous;
    };
    auto request = [](std::string method, platform::HttpHeaders headers, std::string body = "") {
        platform::HttpRequest r;
        r.method = std::move(method);
        r.url = "http://127.0.0.1:19121/live/a.png";
        r.headers = std::move(headers);
        r.body = std::move(body);
        return r;
    };
    const Case cases[] = {
        {"a plain GET", request("GET", {{"Accept", "image/*"}}), true},
        {"a bearer token", request("GET", {{"Authorization", "Bearer t"}}), false},
        {"a token in any case", request("GET", {{"aUtHoRiZaTiOn", "Bearer t"}}), false},
        {"a cookie", request("GET", {{"Cookie", "a=b"}}), false},
        {"proxy credentials", request("GET", {{"Proxy-Authorization", "Basic x"}}), false},
        {"a POST", request("POST", {}), false},
        {"a GET with a body", request("GET", {}, "x"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::http_anonymous_get(c.request), c.anonymous) << c.what;
}

TEST_F(HttpClientTest, BinaryBodiesArriveIntactBothWaysWithStatusAndHeaders) {
    make();
    auto request = at("/echo", "POST");
    request.body = all_bytes();
    request.headers = {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer t"}};
    auto reply = fetch(request);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, all_bytes());
    EXPECT_EQ(header(*reply, "x-method"), "POST");
    EXPECT_EQ(header(*reply, "x-auth"), "Bearer t");
    EXPECT_EQ(header(*reply, "x-repeated"), "a, b");
    EXPECT_EQ(reply->url, server.origin() + "/echo");
}

TEST_F(HttpClientTest, ErrorStatusesComeBackAsReplies) {
    make();
    auto reply = fetch(at("/status/502"));
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply->status, 502);
    EXPECT_EQ(reply->body, "bad gateway");
    EXPECT_EQ(header(*reply, "x-why"), "test");
}

TEST_F(HttpClientTest, AddsNoContentTypeOfItsOwn) {
    make();
    auto request = at("/echo", "POST");
    request.body = "a=b";
    auto reply = fetch(request);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(header(*reply, "x-type"), "-");
}

TEST_F(HttpClientTest, RefusesRequestsOutsideTheScopeWithoutConnecting) {
    make();
    for (std::string url : {outside.origin() + "/echo", std::string("ftp://127.0.0.1/x"), std::string("not a url")}) {
        HttpRequest request;
        request.url = url;
        auto reply = fetch(request);
        ASSERT_FALSE(reply) << url;
        EXPECT_NE(reply.error().find("not allowed"), std::string::npos) << reply.error();
    }
    EXPECT_TRUE(outside.seen().empty());
}

TEST_F(HttpClientTest, RefusesHeadersThatCouldChangeTheRequest) {
    make();
    const std::pair<std::string, std::string> bad[] = {
        {"X-A", "b\r\nX-Injected: 1"}, {"Bad Name", "x"}, {"Host", "evil.test"}, {"Content-Length", "1"}, {"", "x"}};
    for (const auto& [name, value] : bad) {
        auto request = at("/echo");
        request.headers = {{name, value}};
        EXPECT_FALSE(fetch(request)) << name;
    }
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(HttpClientTest, RefusesAMethodThatIsNotAToken) {
    make();
    for (const char* method : {"GET\r\nX-Injected: 1", "PO ST", "", "GET\n", "DELETE\x01", "P\xC3\x96ST"}) {
        auto refused = fetch(at("/echo", method));
        ASSERT_FALSE(refused) << method;
        EXPECT_EQ(refused.error(), "invalid method");
    }
    EXPECT_TRUE(server.seen().empty());
    for (auto [method, arrives_as] : {std::pair{"PATCH", "PATCH"}, {"delete", "DELETE"}, {"M-SEARCH", "M-SEARCH"}}) {
        auto reply = fetch(at("/echo", method));
        ASSERT_TRUE(reply) << method << ": " << reply.error();
        EXPECT_EQ(header(*reply, "x-method"), arrives_as);
    }
}

// The token, the cookie and the device id belong to the origin they were sent to; a hop to another allowed
// origin keeps only the rest.
TEST_F(HttpClientTest, AHopToAnotherAllowedOriginDropsCredentialsAndTheDeviceId) {
    make(6, true);
    const platform::HttpHeaders sent = {{"Authorization", "Bearer secret"},
                              {"Cookie", "a=b"},
                              {"X-Device-Id", "device-1"},
                              {"Accept-Language", "zh-CN"}};
    struct Case {
        const char* path;
        const char* auth;
        const char* cookie;
        const char* device;
    } cases[] = {
        {"/out", "-", "-", "-"},
        {"/r-same", "Bearer secret", "a=b", "device-1"},
    };
    for (const auto& c : cases) {
        auto request = at(c.path);
        request.headers = sent;
        auto reply = fetch(request);
        ASSERT_TRUE(reply) << c.path << ": " << reply.error();
        EXPECT_EQ(header(*reply, "x-auth"), c.auth) << c.path;
        EXPECT_EQ(header(*reply, "x-cookie"), c.cookie) << c.path;
        EXPECT_EQ(header(*reply, "x-device"), c.device) << c.path;
        EXPECT_EQ(header(*reply, "x-lang"), "zh-CN") << c.path;
    }
}

TEST_F(HttpClientTest, FollowsRedirectsInsideTheScope) {
    make();
    struct Case {
        const char* path;
        const char* method;
        const char* arrives_as;
        bool keeps_body;
    };
    const Case cases[] = {
        {"/r302-echo", "GET", "GET", false},
        {"/r301-echo", "POST", "GET", false},
        {"/r302-echo", "POST", "GET", false},
        {"/r303-echo", "PUT", "GET", false},
        {"/r307-echo", "POST", "POST", true},
        {"/r308-echo", "PUT", "PUT", true},
        {"/relative/deeper", "GET", "GET", false},
    };
    for (const auto& c : cases) {
        auto request = at(c.path, c.method);
        if (std::string(c.method) != "GET") request.body = "payload";
        auto reply = fetch(request);
        ASSERT_TRUE(reply) << c.path << ": " << reply.error();
        EXPECT_EQ(reply->status, 200) << c.path;
        EXPECT_EQ(header(*reply, "x-method"), c.arrives_as) << c.path << " " << c.method;
        EXPECT_EQ(reply->body, c.keeps_body ? "payload" : "") << c.path << " " << c.method;
        EXPECT_EQ(reply->url, server.origin() + "/echo");
    }
}

TEST_F(HttpClientTest, RefusesARedirectOutOfTheScopeAndEndlessRedirects) {
    make();
    auto request = at("/out");
    request.headers = {{"Authorization", "Bearer secret"}};
    auto out = fetch(request);
    ASSERT_FALSE(out);
    EXPECT_NE(out.error().find("redirect out of the HTTP scope refused"), std::string::npos) << out.error();
    EXPECT_TRUE(outside.seen().empty());

    auto loop = fetch(at("/loop"));
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error(), "too many redirects");
}

TEST_F(HttpClientTest, TimesOutAHungRequest) {
    make();
    auto request = at("/slow");
    request.total_timeout = 300ms;
    auto reply = fetch(request);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), platform::http_timed_out_text);
}

TEST_F(HttpClientTest, CancelsARunningRequestByKey) {
    make();
    auto pending = send("hung", at("/slow"));
    ASSERT_TRUE(server.wait_for_requests(1));
    EXPECT_TRUE(client->cancel("hung"));
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
    auto reply = pending.get();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), platform::http_cancelled_text);
    EXPECT_FALSE(client->cancel("hung"));
    EXPECT_EQ(client->pending(), 0u);
}

TEST_F(HttpClientTest, RefusesAKeyStillInUse) {
    make();
    auto first = send("same", at("/slow"));
    auto second = send("same", at("/echo"));
    ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
    auto refused = second.get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "request id already in use");
    client->cancel("same");
    first.wait_for(10s);
}

TEST_F(HttpClientTest, RunsAtMostTheCapAtOnceAndStartsTheNextWhenOneEnds) {
    make(2);
    auto a = send("a", at("/slow"));
    auto b = send("b", at("/slow"));
    auto c = send("c", at("/echo"));
    ASSERT_TRUE(server.wait_for_requests(2));
    // The third waits for a free place while two hang: with a cap one higher it would reach the server
    // within moments on loopback, so give it that chance before counting what arrived.
    EXPECT_FALSE(server.wait_for_requests(3, 500ms));
    EXPECT_EQ(server.seen().size(), 2u);
    EXPECT_EQ(client->pending(), 3u);
    EXPECT_EQ(c.wait_for(0s), std::future_status::timeout);
    client->cancel("a");
    ASSERT_TRUE(server.wait_for_requests(3));
    ASSERT_EQ(c.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(c.get());
    client->cancel("b");
    b.wait_for(10s);
    a.wait_for(10s);
}

}  // namespace
}  // namespace velko
