// The console stand-in driven as the host would drive it: a hub socket on one side, the control channel
// on the other.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "support/temp_folder.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using json = nlohmann::json;
using namespace std::chrono_literals;

// Reads on these sockets give up after a while, so a broken stand-in fails a test instead of hanging it.
template <typename Socket>
void limit_reads(Socket& socket) {
    timeval limit{10, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

using Env = std::vector<std::pair<std::string, std::string>>;

class ConsoleUnderTest {
public:
    explicit ConsoleUnderTest(Env env = {})
        : m_acceptor(m_io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)), m_ws(m_io) {
        m_control = (m_folder.path() / "control.sock").string();
        env.emplace_back("STANDIN_CONTROL", m_control);
        auto spawned = velko::platform::ChildProcess::spawn(
            {std::filesystem::path(VELKO_STANDINS_DIR) / "velko-studio",
             {"--port", std::to_string(m_acceptor.local_endpoint().port())},
             env});
        if (!spawned) throw std::runtime_error(spawned.error());
        m_child = *spawned;
        m_reader = std::thread([this, out = m_child->take_stdout()] {
            std::array<char, 4096> buffer{};
            std::string pending;
            for (;;) {
                auto n = out->read(buffer);
                if (!n || *n == 0) return;
                std::lock_guard lock(m_mutex);
                pending.append(buffer.data(), *n);
                for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                    m_lines.push_back(pending.substr(0, end));
                    pending.erase(0, end + 1);
                }
            }
        });
        m_acceptor.accept(m_ws.next_layer());
        limit_reads(m_ws.next_layer());
        m_ws.read_message_max(64 * 1024 * 1024);
        m_ws.accept();
    }

    ~ConsoleUnderTest() {
        (void)m_child->terminate();
        (void)m_child->wait();
        m_reader.join();
    }

    json hub_read() {
        beast::flat_buffer buffer;
        m_ws.read(buffer);
        return json::parse(beast::buffers_to_string(buffer.data()));
    }

    void hub_send(const json& message) {
        m_ws.text(true);
        m_ws.write(net::buffer(message.dump()));
    }

    void command(std::int64_t id, const json& action) { hub_send({{"action", action}, {"id", id}, {"type", "cmd"}}); }

    // For orders the stand-in does not answer (crash, quit): only sent.
    void control_unanswered(const json& request) {
        connect_control();
        net::write(*m_control_socket, net::buffer(request.dump() + "\n"));
    }

    json control(const json& request) {
        connect_control();
        net::write(*m_control_socket, net::buffer(request.dump() + "\n"));
        std::size_t length = net::read_until(*m_control_socket, m_control_buffer, '\n');
        std::string line(net::buffers_begin(m_control_buffer.data()),
                         net::buffers_begin(m_control_buffer.data()) + static_cast<std::ptrdiff_t>(length));
        m_control_buffer.consume(length);
        return json::parse(line);
    }

    void connect_control() {
        if (!m_control_socket) {
            m_control_socket.emplace(m_io);
            for (int attempt = 0;; ++attempt) {
                boost::system::error_code ec;
                m_control_socket->connect(net::local::stream_protocol::endpoint(m_control), ec);
                if (!ec) break;
                if (attempt > 200) throw std::runtime_error("no control channel");
                std::this_thread::sleep_for(20ms);
            }
            limit_reads(*m_control_socket);
        }
    }

    bool wait_for_line(const std::string& wanted) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(m_mutex);
                if (std::find(m_lines.begin(), m_lines.end(), wanted) != m_lines.end()) return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    velko::platform::ExitStatus wait_exit() { return *m_child->wait(); }

private:
    velko::testing::TempFolder m_folder;
    net::io_context m_io;
    tcp::acceptor m_acceptor;
    websocket::stream<tcp::socket> m_ws;
    std::string m_control;
    std::optional<net::local::stream_protocol::socket> m_control_socket;
    net::streambuf m_control_buffer;
    std::shared_ptr<velko::platform::ChildProcess> m_child;
    std::thread m_reader;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

const json hello = {{"client", "velko-studio"}, {"type", "hello"}, {"version", "standin"}};

TEST(ConsolePlayer, SaysHelloAnswersEveryCommandAndPrintsOneLinePerAction) {
    ConsoleUnderTest console;
    EXPECT_EQ(console.hub_read(), hello);
    console.command(1, {{"cmd", "scene_sync"}, {"id", "1"}, {"name", "开场"}, {"materials", {json::object(), 2, 3}}});
    EXPECT_EQ(console.hub_read(), json::parse(R"({"data":{},"id":1,"ok":true,"type":"result"})"));
    console.command(2, {{"cmd", "scene_switch"}, {"id", "1"}});
    EXPECT_EQ(console.hub_read()["id"], 2);
    EXPECT_TRUE(console.wait_for_line("scene_sync id=1 name=开场 materials=3"));
    EXPECT_TRUE(console.wait_for_line("scene_switch id=1"));
    json state = console.control({{"op", "state"}})["state"];
    EXPECT_EQ(state["output_scene"], "1");
    EXPECT_EQ(state["scenes"][0]["name"], "开场");
    EXPECT_EQ(state["received"].size(), 2u);
}

TEST(ConsolePlayer, SendsEventsInTheWireShapeWithLocalSceneIds) {
    ConsoleUnderTest console;
    console.hub_read();
    EXPECT_EQ(console.control({{"op", "event"}, {"event", "material_add"}, {"data", {{"scene_id", "1"}}}}), json({{"ok", true}}));
    EXPECT_EQ(console.hub_read(), json::parse(R"({"data":{"scene_id":"1"},"event":"material_add","type":"event"})"));
    EXPECT_EQ(console.control({{"op", "create_scene"}, {"name", "备用"}})["local_id"], "local-1");
    EXPECT_EQ(console.hub_read(),
              json::parse(R"({"data":{"local_id":"local-1","name":"备用"},"event":"scene_created","type":"event"})"));
    // The console shows its new scene under the local id until the page deletes it for the cloud's.
    EXPECT_EQ(console.control({{"op", "state"}})["state"]["scenes"],
              json::parse(R"([{"id":"local-1","name":"备用","materials":[]}])"));
    console.command(1, {{"cmd", "scene_delete"}, {"id", "local-1"}});
    console.hub_read();
    EXPECT_EQ(console.control({{"op", "state"}})["state"]["scenes"], json::array());
}

TEST(ConsolePlayer, AnswersAFieldOfTheWrongTypeWithAnErrorAndGoesOn) {
    ConsoleUnderTest console;
    console.hub_read();
    for (const json& request : {json{{"op", "wait"}, {"cmd", 5}},
                                json{{"op", "wait"}, {"cmd", "scene_sync"}, {"count", "3"}},
                                json{{"op", "wait"}, {"cmd", "scene_sync"}, {"count", -1}},
                                json{{"op", "wait"}, {"cmd", "scene_sync"}, {"timeout_ms", "50"}},
                                json{{"op", "policy"}, {"cmd", "scene_sync"}, {"delay_ms", "5"}},
                                json{{"op", "policy"}, {"cmd", 7}},
                                json{{"op", "create_scene"}, {"name", 3}},
                                json{{"op", "ignore_quit"}, {"value", "yes"}},
                                json{{"op", 5}}}) {
        // A name that is not text is no name; every other wrong type is refused.
        bool accepted = request.at("op") == "create_scene";
        EXPECT_EQ(console.control(request)["ok"], accepted) << request.dump();
    }
    EXPECT_EQ(console.hub_read()["data"], json::parse(R"({"local_id":"local-1","name":""})"));
    console.command(1, {{"cmd", 5}});
    EXPECT_EQ(console.hub_read(), json::parse(R"({"data":null,"error":"cmd must be text","id":1,"ok":false,"type":"result"})"));
    // Nothing was half applied: the default policy still answers, and the console still counts.
    console.command(2, {{"cmd", "scene_sync"}, {"id", "1"}});
    EXPECT_EQ(console.hub_read(), json::parse(R"({"data":{},"id":2,"ok":true,"type":"result"})"));
    EXPECT_EQ(console.control({{"op", "wait"}, {"cmd", "scene_sync"}, {"count", 1}}), json::parse(R"({"count":1,"ok":true})"));
}

TEST(ConsolePlayer, FollowsTheResultPolicyPerCommandAndByDefault) {
    ConsoleUnderTest console;
    console.hub_read();
    console.control({{"op", "policy"}, {"cmd", "scene_sync"}, {"ok", false}, {"error", "boom"}});
    console.control({{"op", "policy"}, {"cmd", "debug_log"}, {"silent", true}});
    console.control({{"op", "policy"}, {"data", {{"source_id", "s1"}}}});
    console.command(1, {{"cmd", "scene_sync"}, {"id", "1"}});
    EXPECT_EQ(console.hub_read(), json::parse(R"({"data":{},"error":"boom","id":1,"ok":false,"type":"result"})"));
    console.command(2, {{"cmd", "debug_log"}, {"text", "x"}});
    console.command(3, {{"cmd", "source_add_hls"}});
    EXPECT_EQ(console.hub_read(), json::parse(R"({"data":{"source_id":"s1"},"id":3,"ok":true,"type":"result"})"));
}

TEST(ConsolePlayer, NumbersItsOutputsAndSourcesAndCanHoldAResultBack) {
    ConsoleUnderTest console;
    console.hub_read();
    console.command(1, {{"cmd", "output_add_rtmp"}, {"url", "rtmp://x"}});
    EXPECT_EQ(console.hub_read(), json::parse(R"({"data":{"output_id":1},"id":1,"ok":true,"type":"result"})"));
    console.control({{"op", "policy"}, {"cmd", "source_add_srt"}, {"data", {{"nat", "symmetric"}}}, {"delay_ms", 300}});
    console.command(2, {{"cmd", "source_add_srt"}, {"mode", "rendezvous"}, {"phone_addr", "1.2.3.4:5"}});
    console.command(3, {{"cmd", "scene_switch"}, {"id", "1"}});
    // The held result comes after the next command's.
    EXPECT_EQ(console.hub_read(), json::parse(R"({"data":{},"id":3,"ok":true,"type":"result"})"));
    EXPECT_EQ(console.hub_read(),
              json::parse(R"({"data":{"host":"127.0.0.1","mode":"rendezvous","nat":"symmetric","port":10001,"source_id":1},"id":2,"ok":true,"type":"result"})"));
    json received = console.control({{"op", "state"}})["state"]["received"];
    EXPECT_EQ(received[1]["fields"], json::parse(R"({"mode":"rendezvous","phone_addr":"1.2.3.4:5"})"));
}

TEST(ConsolePlayer, AnswersAWaitOnceEnoughMatchingCommandsArrived) {
    ConsoleUnderTest console;
    console.hub_read();
    // Whether the wait or the commands come first, the answer is the same.
    std::thread hub([&] {
        console.command(1, {{"cmd", "scene_sync"}, {"id", "1"}});
        console.command(2, {{"cmd", "set_lang"}, {"lang", "en"}});
        console.command(3, {{"cmd", "scene_sync"}, {"id", "2"}});
    });
    EXPECT_EQ(console.control({{"op", "wait"}, {"cmd", "scene_sync"}, {"count", 2}}), json::parse(R"({"count":2,"ok":true})"));
    hub.join();
    EXPECT_EQ(console.control({{"op", "wait"}, {"cmd", "quit"}, {"count", 1}, {"timeout_ms", 50}}),
              json::parse(R"({"count":0,"error":"timeout","ok":false})"));
}

TEST(ConsolePlayer, SaysHelloOnlyWhenToldWhenItNeverSaysItByItself) {
    ConsoleUnderTest console(Env{{"STANDIN_HELLO", "never"}});
    EXPECT_EQ(console.control({{"op", "state"}})["hello"], false);
    console.control({{"op", "hello"}});
    EXPECT_EQ(console.hub_read(), hello);
}

TEST(ConsolePlayer, QuitsOnTheQuitActionUnlessToldToIgnoreIt) {
    {
        ConsoleUnderTest console;
        console.hub_read();
        console.command(1, {{"cmd", "quit"}});
        EXPECT_EQ(console.wait_exit().code, 0);
    }
    {
        ConsoleUnderTest console(Env{{"STANDIN_IGNORE_QUIT", "1"}});
        console.hub_read();
        console.command(1, {{"cmd", "quit"}});
        EXPECT_EQ(console.hub_read(), json::parse(R"({"data":{},"id":1,"ok":true,"type":"result"})"));
        console.control_unanswered({{"op", "crash"}});
        EXPECT_EQ(console.wait_exit().code, std::nullopt);
    }
}

TEST(ConsolePlayer, TakesScenesWithLargeInlinedImages) {
    ConsoleUnderTest console;
    console.hub_read();
    std::string image = "data:image/png;base64," + std::string(24 * 1024 * 1024, 'A');
    console.command(1, {{"cmd", "scene_sync"}, {"id", "9"}, {"materials", {{{"doc", {{"url", image}}}}}}});
    EXPECT_EQ(console.hub_read()["ok"], true);
    EXPECT_TRUE(console.wait_for_line("scene_sync id=9 materials=1"));
}

}  // namespace
