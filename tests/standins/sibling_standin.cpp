// Stand-in for the media server ("velko-server") and the director console ("velko-studio"), chosen by the
// name it runs under. Their command lines are fixed, so tests script them through the environment:
// STANDIN_SCRIPT_SERVER / STANDIN_SCRIPT_STUDIO hold one step per line:
//   record          append argv, VELKO_VT_HW_DECODE and the open descriptors as one JSON line to STANDIN_RECORD
//   connect         open the hub connection on 127.0.0.1 at the "--port" argument (retrying for 10 s)
//   send:<text>     one text frame; binary:<text> one binary frame; ping
//   out:<bytes>     write to standard output; err:<bytes> to standard error ("\n", "\r", "\t", "\xHH")
//   serve:<opts>    read until the connection ends; opts "answer" (a "result" with the same id for every
//                   command), "quit" (end on {"cmd":"quit"}), "log" (append every text to STANDIN_RECV_LOG)
//   close / drop    close the connection with a close frame / without one
//   plugins:<n>     open n more connections registered as plugins "idle-0", "idle-1", ...
//   sleep:<ms>, exit:<code>, signal:<number>, hold (wait until killed)
// Without a script the media server connects and serves; the console runs as a player of the console
// (console_player.h): hello, a model of what it receives, results, one output line per action and a
// control channel for tests.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <dirent.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "console_player.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using json = nlohmann::json;

namespace {

struct Standin {
    std::string role;
    std::vector<std::string> argv;
    net::io_context io;
    std::optional<websocket::stream<tcp::socket>> ws;
};

std::string arg_after(const Standin& s, const std::string& flag) {
    for (std::size_t i = 0; i + 1 < s.argv.size(); ++i)
        if (s.argv[i] == flag) return s.argv[i + 1];
    return "";
}

// "\n", "\r", "\t", "\\" and "\xHH" let a script write any bytes.
std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        char c = text[++i];
        if (c == 'n') out.push_back('\n');
        else if (c == 'r') out.push_back('\r');
        else if (c == 't') out.push_back('\t');
        else if (c == 'x' && i + 2 < text.size() + 1) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else out.push_back(c);
    }
    return out;
}

void write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void record(const Standin& s) {
    const char* path = std::getenv("STANDIN_RECORD");
    if (!path) return;
    json fds = json::array();
    if (DIR* dir = opendir("/proc/self/fd")) {
        int own = dirfd(dir);
        while (dirent* item = readdir(dir)) {
            std::string name = item->d_name;
            if (name == "." || name == ".." || std::stoi(name) == own) continue;
            fds.push_back(std::stoi(name));
        }
        closedir(dir);
    }
    const char* decode = std::getenv("VELKO_VT_HW_DECODE");
    json line = {{"role", s.role}, {"argv", s.argv}, {"fds", fds},
                 {"hw_decode", decode ? json(decode) : json(nullptr)}};
    std::ofstream(path, std::ios::app) << line.dump() << "\n";
}

void connect(Standin& s) {
    std::string port = arg_after(s, "--port");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        try {
            tcp::resolver resolver(s.io);
            s.ws.emplace(s.io);
            net::connect(s.ws->next_layer(), resolver.resolve("127.0.0.1", port));
            s.ws->next_layer().set_option(tcp::no_delay(true));
            s.ws->handshake("127.0.0.1:" + port, "/");
            return;
        } catch (const std::exception& error) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::cerr << "standin: cannot connect: " << error.what() << std::endl;
                std::exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

// Reads until the connection ends: "answer" replies to every command with a result of the same id,
// "quit" ends the process on the quit action, "log" appends each text to STANDIN_RECV_LOG.
void serve(Standin& s, const std::string& options) {
    bool answer = options.find("answer") != std::string::npos;
    bool quit = options.find("quit") != std::string::npos;
    bool log = options.find("log") != std::string::npos;
    const char* log_path = std::getenv("STANDIN_RECV_LOG");
    for (;;) {
        beast::flat_buffer buffer;
        beast::error_code ec;
        s.ws->read(buffer, ec);
        if (ec) return;
        std::string text = beast::buffers_to_string(buffer.data());
        if (log && log_path) std::ofstream(log_path, std::ios::app) << text << "\n";
        json message = json::parse(text, nullptr, false);
        if (!message.is_object() || message.value("type", "") != "cmd") continue;
        if (quit && message["action"].is_object() && message["action"].value("cmd", "") == "quit") std::exit(0);
        if (answer) {
            json result = {{"type", "result"}, {"id", message["id"]}, {"ok", true}, {"data", message["action"]},
                           {"error", nullptr}};
            s.ws->text(true);
            s.ws->write(net::buffer(result.dump()), ec);
        }
    }
}

// Extra idle connections registered as plugins "idle-0", "idle-1", ...; they stay open until the process ends.
void open_plugins(Standin& s, int count) {
    static std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> idle;
    std::string port = arg_after(s, "--port");
    tcp::resolver resolver(s.io);
    for (int i = 0; i < count; ++i) {
        auto ws = std::make_unique<websocket::stream<tcp::socket>>(s.io);
        net::connect(ws->next_layer(), resolver.resolve("127.0.0.1", port));
        ws->handshake("127.0.0.1:" + port, "/");
        ws->write(net::buffer(json{{"type", "plugin:register"}, {"pluginId", "idle-" + std::to_string(i)}}.dump()));
        idle.push_back(std::move(ws));
    }
    std::cout << "plugins connected: " << count << std::endl;
}

void run_step(Standin& s, const std::string& step) {
    auto colon = step.find(':');
    std::string verb = step.substr(0, colon);
    std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
    beast::error_code ec;
    if (verb == "record") record(s);
    else if (verb == "connect") connect(s);
    else if (verb == "send") s.ws->text(true), s.ws->write(net::buffer(unescape(arg)), ec);
    else if (verb == "binary") s.ws->binary(true), s.ws->write(net::buffer(unescape(arg)), ec);
    else if (verb == "ping") s.ws->ping({}, ec);
    else if (verb == "sleep") std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg)));
    else if (verb == "out") write_all(1, unescape(arg));
    else if (verb == "err") write_all(2, unescape(arg));
    else if (verb == "serve") serve(s, arg);
    else if (verb == "close") s.ws->close(websocket::close_code::normal, ec);
    else if (verb == "drop") s.ws->next_layer().close(ec);
    else if (verb == "exit") std::exit(std::stoi(arg));
    else if (verb == "signal") std::raise(std::stoi(arg));
    else if (verb == "plugins") open_plugins(s, std::stoi(arg));
    else if (verb == "hold") for (;;) std::this_thread::sleep_for(std::chrono::seconds(60));
    else std::cerr << "standin: unknown step " << step << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    Standin s;
    s.argv.assign(argv, argv + argc);
    std::string self = s.argv[0].substr(s.argv[0].find_last_of('/') + 1);
    bool studio = self.find("velko-studio") != std::string::npos;
    s.role = studio ? "studio" : "server";
    const char* script = std::getenv(studio ? "STANDIN_SCRIPT_STUDIO" : "STANDIN_SCRIPT_SERVER");
    if (studio && !script) return standin::run_console_player(standin::player_options_from_environment(arg_after(s, "--port")));
    std::string steps = script ? script : "connect\nserve:log";
    std::size_t start = 0;
    while (start <= steps.size()) {
        auto end = steps.find('\n', start);
        if (end == std::string::npos) end = steps.size();
        if (end > start) run_step(s, steps.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
