// A loopback HTTP server for the updater's tests: each path answers a scripted reply (status, headers,
// body, with or without Content-Length, in pieces) and the server records the requests it saw.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

namespace velko::testing {

struct ScriptedReply {
    ScriptedReply(int status_ = 200, std::string body_ = "", std::vector<std::pair<std::string, std::string>> headers_ = {},
                  bool content_length_ = true, std::size_t piece_bytes_ = 0)
        : status(status_), body(std::move(body_)), headers(std::move(headers_)), content_length(content_length_),
          piece_bytes(piece_bytes_) {}

    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool content_length = true;  // false: the body ends when the connection closes
    std::size_t piece_bytes = 0;  // 0: the whole body in one write
};

class UpdateTestServer {
public:
    UpdateTestServer() : m_acceptor(m_io, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        m_thread = std::thread([this] { serve(); });
    }
    ~UpdateTestServer() {
        m_stopping = true;
        boost::system::error_code ignored;
        // Wakes the accept so that the thread sees the stop.
        boost::asio::ip::tcp::socket poke(m_io);
        poke.connect(m_acceptor.local_endpoint(), ignored);
        m_thread.join();
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()); }
    std::string url(const std::string& path) const { return origin() + path; }

    void route(const std::string& path, ScriptedReply reply) {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(reply);
    }
    // The request head of every request, in order.
    std::vector<std::string> requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void serve() {
        while (!m_stopping) {
            boost::asio::ip::tcp::socket socket(m_io);
            boost::system::error_code error;
            m_acceptor.accept(socket, error);
            if (error || m_stopping) continue;
            answer(socket);
        }
    }

    void answer(boost::asio::ip::tcp::socket& socket) {
        boost::system::error_code error;
        boost::asio::streambuf buffer;
        boost::asio::read_until(socket, buffer, "\r\n\r\n", error);
        if (error) return;
        std::string head(boost::asio::buffers_begin(buffer.data()), boost::asio::buffers_end(buffer.data()));
        auto path_start = head.find(' ') + 1;
        std::string path = head.substr(path_start, head.find(' ', path_start) - path_start);
        ScriptedReply reply{404, "not found"};
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(head);
            if (auto found = m_routes.find(path); found != m_routes.end()) reply = found->second;
        }
        std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\nConnection: close\r\n";
        for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
        if (reply.content_length) text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        text += "\r\n";
        boost::asio::write(socket, boost::asio::buffer(text), error);
        std::size_t piece = reply.piece_bytes ? reply.piece_bytes : reply.body.size();
        for (std::size_t at = 0; at < reply.body.size() && !error; at += piece)
            boost::asio::write(socket, boost::asio::buffer(reply.body.data() + at, std::min(piece, reply.body.size() - at)),
                               error);
        socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, error);
    }

    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::map<std::string, ScriptedReply> m_routes;
    std::vector<std::string> m_requests;
};

}  // namespace velko::testing
