// The listener and one session per connection, on the hub's own loop thread. Each session runs on its own
// strand with one write in flight and a queue bounded in bytes, so a slow client never blocks a sender and
// never grows the host's memory without end.
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "lib/log.h"
#include "lib/text.h"
#include "platform/runtime.h"
#include "ws_server/hub.h"
#include "ws_server/hub_protocol.h"
#include "ws_server/sibling_processes.h"

namespace velko {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

net::io_context& io() { return platform::Runtime::instance().socket_io(); }

// Runs fn once after the delay; the timer keeps itself alive until then.
template <class Fn>
void after(std::chrono::milliseconds delay, Fn fn) {
    auto timer = std::make_shared<net::steady_timer>(io(), delay);
    timer->async_wait([timer, fn = std::move(fn)](const beast::error_code&) mutable { fn(); });
}

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket&& socket, HubHandle hub) : m_ws(std::move(socket)), m_hub(std::move(hub)) {}
    ~Session() {
        if (m_id) m_hub->send_budget->leave(m_id);
    }

    void run() {
        net::dispatch(m_ws.get_executor(), [self = shared_from_this()] { self->do_read_request(); });
    }

private:
    // The upgrade request is read first so that its Origin and Host can be checked before accepting.
    void do_read_request() {
        beast::get_lowest_layer(m_ws).expires_after(std::chrono::seconds(30));
        http::async_read(m_ws.next_layer(), m_buffer, m_request,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read_request(ec); });
    }

    void on_read_request(beast::error_code ec) {
        if (ec) return handshake_failed(ec.message());
        auto origin = m_request.find(http::field::origin);
        std::optional<std::string_view> origin_text;
        if (origin != m_request.end()) origin_text = std::string_view(origin->value().data(), origin->value().size());
        auto host = m_request[http::field::host];
        auto reason = refuse_handshake_reason(origin_text, std::string_view(host.data(), host.size()),
                                              m_hub->port().value_or(0));
        if (!reason.empty()) return refuse(reason);
        beast::get_lowest_layer(m_ws).expires_never();
        m_buffer.consume(m_buffer.size());  // the buffer collects message payloads from here on
        m_ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        m_ws.read_message_max(max_hub_message_bytes);
        m_ws.async_accept(m_request, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
    }

    void refuse(const std::string& reason) {
        handshake_failed(reason);
        auto response = std::make_shared<http::response<http::string_body>>(http::status::forbidden, m_request.version());
        response->set(http::field::connection, "close");
        response->body() = "forbidden\n";
        response->prepare_payload();
        http::async_write(m_ws.next_layer(), *response,
                          [self = shared_from_this(), response](beast::error_code, std::size_t) {
                              beast::error_code ignored;
                              beast::get_lowest_layer(self->m_ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
                          });
    }

    void handshake_failed(const std::string& text) { log_stderr(format("[WebSocket] 握手失败: {}", text)); }

    void on_accept(beast::error_code ec) {
        if (ec) return handshake_failed(ec.message());
        m_id = m_hub->next_conn_id.fetch_add(1);
        ClientEntry entry;
        entry.tx = [weak = weak_from_this()](const SharedText& text) {
            auto self = weak.lock();
            return self && text && self->queue(text);
        };
        // The slowest reader of all, once every queue together is past its bound.
        m_hub->send_budget->join(m_id, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->drop_queue_and_close();
        });
        entry.close = [weak = weak_from_this()] {
            if (auto self = weak.lock()) net::post(self->m_ws.get_executor(), [self] { self->kick(); });
        };
        std::size_t count = 0;
        {
            std::lock_guard lock(m_hub->clients_mutex);
            m_hub->clients.emplace(m_id, std::move(entry));
            count = m_hub->clients.size();
        }
        log_stdout(format("[WebSocket] 新客户端已连接，当前连接数: {}", count));
        after(std::chrono::seconds(3), [hub = m_hub, id = m_id] {
            register_client(hub, id, media_server_client, std::nullopt);
        });
        do_read();
    }

    void do_read() {
        m_ws.async_read(m_buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        if (ec) {
            bool normal_end = ec == websocket::error::closed || ec == net::error::eof || m_kicked;
            if (ec == websocket::error::message_too_big)
                log_stderr(format("[WebSocket] 消息超过 {} 字节，已拒绝并关闭连接", max_hub_message_bytes));
            else if (!normal_end)
                log_stderr(format("[WebSocket] 读取错误: {}", ec.message()));
            return clean_up();
        }
        if (m_ws.got_text()) {
            auto data = m_buffer.cdata();
            handle_client_text(m_hub, m_id, std::string_view(static_cast<const char*>(data.data()), data.size()));
        }
        m_buffer.consume(m_buffer.size());
        do_read();
    }

    // Another connection took this one's name: stop reading and writing, close the socket.
    void kick() {
        m_kicked = true;
        beast::error_code ignored;
        beast::get_lowest_layer(m_ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(m_ws).socket().cancel(ignored);
    }

    void clean_up() {
        connection_closed(m_hub, m_id);
        // What is still queued goes out first; then the writer ends and the socket closes.
        bool idle = false;
        {
            std::lock_guard lock(m_queue_mutex);
            m_closing = true;
            idle = !m_writing;
        }
        if (idle) end_writer();
    }

    // Any thread: the text joins the queue, and the writer is woken only when it was idle. Callers may hold
    // the hub's client lock, so an overflowing connection is closed from its own strand.
    bool queue(const SharedText& text) {
        {
            std::lock_guard lock(m_queue_mutex);
            if (m_writer_ended || m_overflowed) return false;
            // One text always fits an empty queue, so a relayed message at the size limit still goes out.
            if (!m_queue.empty() && m_queued_bytes + text->bytes.size() > m_hub->max_queued_bytes) {
                log_stderr(format("[WebSocket] 连接 #{} 发送队列积压超过 {} 字节，关闭连接", m_id, m_hub->max_queued_bytes));
                drop_queue_locked();
                net::post(m_ws.get_executor(), [self = shared_from_this()] { self->kick(); });
                return false;
            }
            if (m_queue.empty() && m_batch_bytes == 0) m_hub->send_budget->waiting_since(m_id, text->order);
            m_queued_bytes += text->bytes.size();
            m_queue.push_back(text);
            if (m_writing) return true;
            m_writing = true;
        }
        net::post(m_ws.get_executor(), [self = shared_from_this()] { self->write_next(); });
        return true;
    }

    // Any thread, under the queue's lock: nothing more is queued, and what was waiting goes at once.
    void drop_queue_locked() {
        m_overflowed = true;
        m_queue.clear();
        m_queued_bytes = m_batch_bytes;  // the batch being written is let go by its writer
    }

    // Any thread: the queue goes and the connection closes.
    void drop_queue_and_close() {
        {
            std::lock_guard lock(m_queue_mutex);
            if (m_writer_ended) return;
            drop_queue_locked();
        }
        net::post(m_ws.get_executor(), [self = shared_from_this()] { self->kick(); });
    }

    // On the strand: one frame in flight; each text is one frame of its own. The writer takes the whole
    // queue at once and writes it out without the lock, so senders and writer meet on the lock once per
    // batch instead of once per text. Every frame still goes through the stream's own write, which keeps
    // its ping, pong and close frames whole between ours.
    void write_next() {
        if (m_batch_next == m_batch.size() && !take_batch()) return;
        m_ws.text(true);
        m_ws.async_write(net::buffer(m_batch[m_batch_next]->bytes), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->end_writer();
            ++self->m_batch_next;
            self->write_next();
        });
    }

    // On the strand: swaps the queue in as the next batch; false when there was nothing left to write.
    // The batch's bytes count against the queue's cap until the whole batch is written.
    bool take_batch() {
        bool closing = false;
        {
            std::lock_guard lock(m_queue_mutex);
            m_queued_bytes -= m_batch_bytes;
            m_batch.clear();
            m_batch_next = 0;
            m_batch_bytes = 0;
            if (!m_queue.empty()) {
                m_batch.swap(m_queue);
                for (const auto& text : m_batch) m_batch_bytes += text->bytes.size();
                m_hub->send_budget->waiting_since(m_id, m_batch.front()->order);
                return true;
            }
            m_hub->send_budget->waiting_since(m_id, std::nullopt);
            m_writing = false;
            closing = m_closing;
        }
        if (closing) end_writer();
        return false;
    }

    void end_writer() {
        bool closing = false;
        {
            std::lock_guard lock(m_queue_mutex);
            m_writer_ended = true;
            m_writing = false;
            m_queue.clear();
            m_batch.clear();
            m_batch_next = 0;
            m_batch_bytes = 0;
            m_queued_bytes = 0;
            closing = m_closing;
        }
        m_hub->send_budget->leave(m_id);
        if (closing) {
            beast::error_code ignored;
            beast::get_lowest_layer(m_ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
            beast::get_lowest_layer(m_ws).socket().close(ignored);
        }
    }

    websocket::stream<beast::tcp_stream> m_ws;
    HubHandle m_hub;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
    std::uint64_t m_id = 0;
    bool m_kicked = false;
    std::mutex m_queue_mutex;  // guards the queue and the writer's state; never held across I/O
    std::deque<SharedText> m_queue;
    std::size_t m_queued_bytes = 0;  // the texts in the queue and in the batch being written
    bool m_overflowed = false;
    std::deque<SharedText> m_batch;  // strand only: the texts being written, in order
    std::size_t m_batch_next = 0;     // strand only: the next text of the batch to write
    std::size_t m_batch_bytes = 0;    // guarded by the queue's lock
    bool m_writing = false;
    bool m_closing = false;
    bool m_writer_ended = false;
};

void do_accept(std::shared_ptr<tcp::acceptor> acceptor, HubHandle hub) {
    acceptor->async_accept(net::make_strand(io()), [acceptor, hub](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            log_stderr(format("[WebSocket] accept 失败: {}", ec.message()));
        } else {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<Session>(std::move(socket), hub)->run();
        }
        do_accept(acceptor, hub);
    });
}

void ws_server_task(HubHandle hub) {
    auto acceptor = std::make_shared<tcp::acceptor>(io());
    beast::error_code ec;
    tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), 0);
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        log_stderr(format("[WebSocket] 监听失败: {}", ec.message()));
        return;
    }
    auto local = acceptor->local_endpoint(ec);
    std::uint16_t port = ec ? 0 : local.port();
    hub->set_port_once(port);
    log_stdout(format("[WebSocket] 服务器已启动，端口: {}", port));
    start_media_server(hub);
    do_accept(acceptor, hub);
}

}  // namespace

void start_ws_server(HubHandle hub) {
    net::post(io(), [hub = std::move(hub)] { ws_server_task(hub); });
}

void system_ready_fallback(HubHandle hub) {
    after(std::chrono::seconds(5), [hub = std::move(hub)] { notify_system_ready(*hub); });
}

void media_server_restart_timer(HubHandle hub) {
    if (hub->restart_pending.exchange(true)) return;
    log_stderr("[WebSocket] 所有客户端已断开，2秒后自动重启 velko-server...");
    after(std::chrono::seconds(2), [hub = std::move(hub)] {
        hub->restart_pending.store(false);
        if (!hub->shutting_down.load()) start_media_server(hub);
    });
}

}  // namespace velko
