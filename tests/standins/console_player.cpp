#include "console_player.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <algorithm>

#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "console_model.h"

namespace standin {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using local = net::local::stream_protocol;
using json = nlohmann::json;

namespace {

// Scenes arrive with their images inlined, so a message can be tens of megabytes.
constexpr std::uint64_t read_limit = 512ull * 1024 * 1024;

struct ResultPolicy {
    bool silent = false;  // send no result at all
    bool ok = true;
    json data = json::object();  // merged over the ids and addresses the stand-in gives an add
    std::string error;
    int delay_ms = 0;  // the result follows the action after this long
};

class Player;

// A field read as text only when it is text: a sender that got a type wrong is answered, never thrown at.
std::string text_field(const json& object, const char* key) {
    if (!object.is_object()) return "";
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

bool has_wrong_type(const json& object, const char* key, json::value_t wanted) {
    auto found = object.find(key);
    return found != object.end() && found->type() != wanted;
}

// A whole number of at least 0, or `fallback` when the field is absent; nullopt for anything else.
std::optional<std::int64_t> count_field(const json& object, const char* key, std::int64_t fallback) {
    auto found = object.find(key);
    if (found == object.end()) return fallback;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>() > 1'000'000'000u ? std::nullopt : std::optional(found->get<std::int64_t>());
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0) return found->get<std::int64_t>();
    return std::nullopt;
}

// One control connection: reads a request line, hands it to the player, writes the answer, reads again.
class ControlSession : public std::enable_shared_from_this<ControlSession> {
public:
    ControlSession(local::socket socket, Player& player) : m_socket(std::move(socket)), m_player(player) {}
    void start() { read(); }
    void answer(const json& reply);

private:
    void read();
    void write_next();

    local::socket m_socket;
    Player& m_player;
    net::streambuf m_buffer;
    std::deque<std::string> m_out;
    bool m_writing = false;
};

struct Waiter {
    std::string cmd;
    std::size_t count = 0;
    std::shared_ptr<ControlSession> session;
    std::shared_ptr<net::steady_timer> timer;
};

class Player {
public:
    explicit Player(const PlayerOptions& options)
        : m_options(options), m_ws(m_io), m_retry(m_io), m_hello_timer(m_io), m_control(m_io) {}

    int run() {
        open_control();
        connect();
        m_io.run();
        return m_exit_code;
    }

    void handle_control(const std::string& line, const std::shared_ptr<ControlSession>& session);
    void handle_op(const std::string& op, const json& request, const std::shared_ptr<ControlSession>& session);

private:
    std::int64_t elapsed_ms() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started).count();
    }

    void open_control() {
        if (m_options.control_path.empty()) return;
        ::unlink(m_options.control_path.c_str());
        m_control.open(local());
        m_control.bind(local::endpoint(m_options.control_path));
        m_control.listen();
        std::cout << "console stand-in control: " << m_options.control_path << std::endl;
        accept_control();
    }

    void accept_control() {
        m_control.async_accept([this](beast::error_code ec, local::socket socket) {
            if (ec) return;
            std::make_shared<ControlSession>(std::move(socket), *this)->start();
            accept_control();
        });
    }

    void connect() {
        auto resolver = std::make_shared<tcp::resolver>(m_io);
        resolver->async_resolve("127.0.0.1", m_options.port, [this, resolver](beast::error_code ec, tcp::resolver::results_type found) {
            if (ec) return retry_connect(ec);
            beast::get_lowest_layer(m_ws).async_connect(found, [this](beast::error_code ec, const tcp::endpoint&) {
                if (ec) return retry_connect(ec);
                beast::get_lowest_layer(m_ws).socket().set_option(tcp::no_delay(true));
                m_ws.read_message_max(read_limit);
                m_ws.async_handshake("127.0.0.1:" + m_options.port, "/", [this](beast::error_code ec) {
                    if (ec) return retry_connect(ec);
                    m_connected = true;
                    schedule_hello();
                    read();
                });
            });
        });
    }

    void retry_connect(beast::error_code ec) {
        if (elapsed_ms() > 10'000) {
            std::cerr << "console stand-in: cannot connect: " << ec.message() << std::endl;
            finish(3);
            return;
        }
        beast::get_lowest_layer(m_ws).close();
        m_retry.expires_after(std::chrono::milliseconds(50));
        m_retry.async_wait([this](beast::error_code) { connect(); });
    }

    void schedule_hello() {
        if (!m_options.hello_delay_ms) return;
        m_hello_timer.expires_after(std::chrono::milliseconds(*m_options.hello_delay_ms));
        m_hello_timer.async_wait([this](beast::error_code ec) {
            if (!ec) send_hello();
        });
    }

    void send_hello() {
        if (m_said_hello) return;
        m_said_hello = true;
        send(json{{"client", "velko-studio"}, {"type", "hello"}, {"version", m_options.version}}.dump());
    }

    void send(std::string text) {
        if (!m_connected) return;
        m_out.push_back(std::move(text));
        if (!m_writing) write_next();
    }

    void write_next() {
        if (m_out.empty()) {
            m_writing = false;
            return;
        }
        m_writing = true;
        m_ws.text(true);
        m_ws.async_write(net::buffer(m_out.front()), [this](beast::error_code ec, std::size_t) {
            m_out.pop_front();
            if (ec) {
                m_out.clear();
                m_writing = false;
                return;
            }
            write_next();
        });
    }

    void read() {
        m_ws.async_read(m_in, [this](beast::error_code ec, std::size_t) {
            if (ec) {
                // The hub is gone: a console without its hub has nothing left to do.
                finish(0);
                return;
            }
            std::string text = beast::buffers_to_string(m_in.data());
            m_in.consume(m_in.size());
            try {
                on_message(text);
            } catch (const json::exception& error) {
                // One unreadable action must not end the console the host is driving.
                std::cerr << "console stand-in: unreadable action: " << error.what() << std::endl;
            }
            read();
        });
    }

    void on_message(const std::string& text) {
        if (!m_options.received_log.empty()) std::ofstream(m_options.received_log, std::ios::app) << text << "\n";
        json message = json::parse(text, nullptr, false);
        if (!message.is_object() || text_field(message, "type") != "cmd") return;
        json number = message.value("id", json(nullptr));
        json action = message.value("action", json(nullptr));
        std::int64_t n = number.is_number_integer() ? number.get<std::int64_t>() : 0;
        if (action.is_object() && has_wrong_type(action, "cmd", json::value_t::string)) {
            // A console refuses an action it cannot read and goes on with the next one.
            std::cout << "(cmd is not text) " << action.dump().substr(0, 80) << std::endl;
            send(json{{"type", "result"}, {"id", number}, {"ok", false}, {"data", nullptr}, {"error", "cmd must be text"}}.dump());
            return;
        }
        std::cout << apply_action(m_model, action, n, elapsed_ms()) << std::endl;
        std::string cmd = text_field(action, "cmd");
        if (cmd == "quit" && !m_ignore_quit) {
            finish(0);
            return;
        }
        answer_command(number, action);
        wake_waiters();
    }

    void answer_command(const json& number, const json& action) {
        std::string cmd = text_field(action, "cmd");
        auto found = m_policies.find(cmd);
        const ResultPolicy& policy = found != m_policies.end() ? found->second : m_default_policy;
        if (policy.silent) return;
        json data = policy.data;
        if (policy.ok) {
            data = add_result_data(m_model, action);
            if (policy.data.is_object()) data.update(policy.data);
        }
        json result = {{"type", "result"}, {"id", number}, {"ok", policy.ok}, {"data", data}};
        if (!policy.ok) result["error"] = policy.error;
        if (policy.delay_ms <= 0) {
            send(result.dump());
            return;
        }
        auto timer = std::make_shared<net::steady_timer>(m_io, std::chrono::milliseconds(policy.delay_ms));
        timer->async_wait([this, timer, text = result.dump()](beast::error_code ec) {
            if (!ec) send(text);
        });
    }

    void wake_waiters() {
        for (auto it = m_waiters.begin(); it != m_waiters.end();) {
            std::size_t have = count_received(m_model, it->cmd);
            if (have >= it->count) {
                it->timer->cancel();
                it->session->answer({{"ok", true}, {"count", have}});
                it = m_waiters.erase(it);
            } else {
                ++it;
            }
        }
    }

    void wait_for(const json& request, const std::shared_ptr<ControlSession>& session) {
        auto count_read = count_field(request, "count", 1);
        auto timeout_ms = count_field(request, "timeout_ms", 20'000);
        if (has_wrong_type(request, "cmd", json::value_t::string) || !count_read || !timeout_ms) {
            session->answer({{"ok", false}, {"error", "wait needs cmd as text, count and timeout_ms as whole numbers"}});
            return;
        }
        std::string cmd = text_field(request, "cmd");
        auto count = static_cast<std::size_t>(*count_read);
        if (count_received(m_model, cmd) >= count) {
            session->answer({{"ok", true}, {"count", count_received(m_model, cmd)}});
            return;
        }
        auto timer = std::make_shared<net::steady_timer>(m_io);
        m_waiters.push_back({cmd, count, session, timer});
        timer->expires_after(std::chrono::milliseconds(*timeout_ms));
        timer->async_wait([this, timer = timer.get(), cmd](beast::error_code ec) {
            if (ec) return;
            // The waiter may have been answered and erased after the time ran out but before this ran (a
            // cancel cannot recall a handler already queued): find it, never keep a position in the list.
            auto waiter = std::find_if(m_waiters.begin(), m_waiters.end(), [&](const Waiter& w) { return w.timer.get() == timer; });
            if (waiter == m_waiters.end()) return;
            waiter->session->answer({{"ok", false}, {"error", "timeout"}, {"count", count_received(m_model, cmd)}});
            m_waiters.erase(waiter);
        });
    }

    void set_policy(const json& request) {
        ResultPolicy policy;
        policy.silent = request.value("silent", false);
        policy.ok = request.value("ok", true);
        policy.data = request.value("data", json::object());
        policy.error = request.value("error", "");
        policy.delay_ms = request.value("delay_ms", 0);
        if (request.contains("cmd")) m_policies[request.value("cmd", "")] = policy;
        else m_default_policy = policy;
    }

    void send_event(const std::string& event, const json& data) {
        send(json{{"type", "event"}, {"event", event}, {"data", data}}.dump());
    }

    void finish(int code) {
        m_exit_code = code;
        if (!m_options.control_path.empty()) ::unlink(m_options.control_path.c_str());
        std::cout.flush();
        std::exit(code);
    }

    PlayerOptions m_options;
    net::io_context m_io;
    websocket::stream<beast::tcp_stream> m_ws;
    net::steady_timer m_retry;
    net::steady_timer m_hello_timer;
    local::acceptor m_control;
    beast::flat_buffer m_in;
    std::deque<std::string> m_out;
    bool m_writing = false;
    bool m_connected = false;
    bool m_said_hello = false;
    bool m_ignore_quit = m_options.ignore_quit;
    ConsoleModel m_model;
    ResultPolicy m_default_policy;
    std::map<std::string, ResultPolicy> m_policies;
    std::list<Waiter> m_waiters;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    int m_exit_code = 0;
};

void ControlSession::read() {
    auto self = shared_from_this();
    net::async_read_until(m_socket, m_buffer, '\n', [self](beast::error_code ec, std::size_t length) {
        if (ec) return;
        std::string line(net::buffers_begin(self->m_buffer.data()), net::buffers_begin(self->m_buffer.data()) + static_cast<std::ptrdiff_t>(length));
        self->m_buffer.consume(length);
        self->m_player.handle_control(line, self);
        self->read();
    });
}

void ControlSession::answer(const json& reply) {
    m_out.push_back(reply.dump() + "\n");
    if (!m_writing) write_next();
}

void ControlSession::write_next() {
    if (m_out.empty()) {
        m_writing = false;
        return;
    }
    m_writing = true;
    auto self = shared_from_this();
    net::async_write(m_socket, net::buffer(m_out.front()), [self](beast::error_code ec, std::size_t) {
        self->m_out.pop_front();
        if (ec) {
            self->m_out.clear();
            self->m_writing = false;
            return;
        }
        self->write_next();
    });
}

void Player::handle_control(const std::string& line, const std::shared_ptr<ControlSession>& session) {
    json request = json::parse(line, nullptr, false);
    std::string op = text_field(request, "op");
    try {
        handle_op(op, request, session);
    } catch (const json::exception& error) {
        // A field of the wrong type (`"ok":"yes"`, `"delay_ms":"5"`): this request is refused, the next is read.
        session->answer({{"ok", false}, {"error", std::string("bad request: ") + error.what()}});
    }
}

void Player::handle_op(const std::string& op, const json& request, const std::shared_ptr<ControlSession>& session) {
    if (op == "event") {
        send_event(text_field(request, "event"), request.value("data", json::object()));
        session->answer({{"ok", true}});
    } else if (op == "create_scene") {
        std::string local_id = next_local_scene_id(m_model);
        std::string name = text_field(request, "name");
        // A console shows its new scene at once, under its local id, until the page replaces it.
        m_model.scenes.push_back({local_id, name, json::array()});
        send_event("scene_created", {{"local_id", local_id}, {"name", name}});
        session->answer({{"ok", true}, {"local_id", local_id}});
    } else if (op == "state") {
        session->answer({{"ok", true}, {"state", to_json(m_model)}, {"connected", m_connected}, {"hello", m_said_hello}});
    } else if (op == "wait") {
        wait_for(request, session);
    } else if (op == "policy") {
        set_policy(request);
        session->answer({{"ok", true}});
    } else if (op == "hello") {
        send_hello();
        session->answer({{"ok", true}});
    } else if (op == "ignore_quit") {
        m_ignore_quit = request.value("value", true);
        session->answer({{"ok", true}});
    } else if (op == "quit") {
        finish(0);
    } else if (op == "crash") {
        std::cout.flush();
        std::abort();
    } else {
        session->answer({{"ok", false}, {"error", "unknown op: " + op}});
    }
}

}  // namespace

PlayerOptions player_options_from_environment(const std::string& port) {
    PlayerOptions options;
    options.port = port;
    const char* control = std::getenv("STANDIN_CONTROL");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime ? runtime : "/tmp";
    options.control_path =
        control && *control ? control : folder + "/velko-studio-standin." + std::to_string(::getpid()) + ".sock";
    if (const char* hello = std::getenv("STANDIN_HELLO"); hello && *hello) {
        if (std::string(hello) == "never") options.hello_delay_ms.reset();
        else options.hello_delay_ms = std::atoi(hello);
    }
    const char* ignore = std::getenv("STANDIN_IGNORE_QUIT");
    options.ignore_quit = ignore && std::string(ignore) == "1";
    if (const char* log = std::getenv("STANDIN_RECV_LOG")) options.received_log = log;
    return options;
}

int run_console_player(const PlayerOptions& options) {
    Player player(options);
    return player.run();
}

}  // namespace standin
