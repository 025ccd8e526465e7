// websocket_server.cpp — libwebsockets over the default poll loop, serviced
// with a timeout of -1 (look, never wait) at every pump of the program.
//
// The library (and the TLS libraries it brings) is loaded only when a
// server is asked for: a run without --text-out=websocket maps none of it.
#include "app/text_out/websocket_server.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "app/options.h"
#include "app/reports.h"

#ifndef VELMORA_LWS_LIBRARY
#define VELMORA_LWS_LIBRARY "libwebsockets.so.17"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The library's calls the server makes, found when it is loaded.
struct LwsCalls {
    decltype(&::lws_create_context) create_context = nullptr;
    decltype(&::lws_context_destroy) context_destroy = nullptr;
    decltype(&::lws_service) service = nullptr;
    decltype(&::lws_write) write = nullptr;
    decltype(&::lws_callback_on_writable) callback_on_writable = nullptr;
    decltype(&::lws_set_timeout) set_timeout = nullptr;
    decltype(&::lws_set_log_level) set_log_level = nullptr;
};

LwsCalls calls;

template <class F>
bool find(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

// Loads the library once; "" when its calls are there, else why not.
std::string load_library() {
    static std::string problem = [] {
        void* library = dlopen(VELMORA_LWS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) return std::string(VELMORA_LWS_LIBRARY " cannot be loaded (is libwebsockets installed?)");
        const bool all = find(library, "lws_create_context", calls.create_context) &&
                         find(library, "lws_context_destroy", calls.context_destroy) &&
                         find(library, "lws_service", calls.service) && find(library, "lws_write", calls.write) &&
                         find(library, "lws_callback_on_writable", calls.callback_on_writable) &&
                         find(library, "lws_set_timeout", calls.set_timeout) &&
                         find(library, "lws_set_log_level", calls.set_log_level);
        return all ? std::string() : std::string(VELMORA_LWS_LIBRARY " lacks the calls the server needs");
    }();
    return problem;
}

struct Client {
    std::deque<std::string> queue;  // messages not yet written, oldest first
    size_t queued = 0;              // their bytes
    Clock::time_point input_from;   // start of the second input is counted over
    size_t input_bytes = 0;         // bytes received in it
    bool dropped = false;           // closing; takes no more messages
};

struct Server {
    lws_context* context = nullptr;
    std::map<lws*, Client> clients;
    int dropped = 0;
};

Server server;

void drop(lws* wsi, Client& c) {
    if (c.dropped) return;
    c.dropped = true;
    c.queue.clear();
    c.queued = 0;
    ++server.dropped;
    calls.set_timeout(wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
}

// Writes the oldest message; asks to be called again while more wait.
int write_next(lws* wsi, Client& c) {
    if (c.dropped) return -1;
    if (c.queue.empty()) return 0;
    const std::string& text = c.queue.front();
    std::vector<unsigned char> frame(LWS_PRE + text.size());
    std::memcpy(frame.data() + LWS_PRE, text.data(), text.size());
    const int n = calls.write(wsi, frame.data() + LWS_PRE, text.size(), LWS_WRITE_TEXT);
    if (n < int(text.size())) return -1;
    c.queued -= text.size();
    c.queue.pop_front();
    if (!c.queue.empty()) calls.callback_on_writable(wsi);
    return 0;
}

// Input is never interpreted: it is counted and dropped.
int take_input(lws* wsi, Client& c, size_t len) {
    const Clock::time_point now = Clock::now();
    if (now - c.input_from >= std::chrono::seconds(1)) {
        c.input_from = now;
        c.input_bytes = 0;
    }
    c.input_bytes += len;
    if (c.input_bytes <= websocket_input_cap_per_second) return 0;
    drop(wsi, c);
    return -1;
}

int callback(lws* wsi, enum lws_callback_reasons reason, void*, void*, size_t len) {
    switch (reason) {
        case LWS_CALLBACK_ESTABLISHED:
            if (server.clients.size() >= size_t(websocket_max_clients)) {
                ++server.dropped;
                return -1;
            }
            server.clients[wsi].input_from = Clock::now();
            return 0;
        case LWS_CALLBACK_CLOSED:
            server.clients.erase(wsi);
            return 0;
        case LWS_CALLBACK_SERVER_WRITEABLE: {
            auto it = server.clients.find(wsi);
            return it == server.clients.end() ? -1 : write_next(wsi, it->second);
        }
        case LWS_CALLBACK_RECEIVE: {
            auto it = server.clients.find(wsi);
            return it == server.clients.end() ? -1 : take_input(wsi, it->second, len);
        }
        case LWS_CALLBACK_HTTP:
            return -1;  // only the WebSocket upgrade is served
        default:
            return 0;
    }
}

const lws_protocols protocols[] = {
    {"velmora-text", callback, 0, 4096, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// Why the port cannot be had, "" when it can: a plain bind tells it in
// words libwebsockets does not give back.
std::string port_problem(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::strerror(errno);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string problem;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) problem = std::strerror(errno);
    close(fd);
    return problem;
}

}  // namespace

bool websocket_start(int port) {
    websocket_stop();
    if (std::string problem = port_problem(port); !problem.empty()) {
        report_line("cannot serve the text on ws://127.0.0.1:%d: %s", port, problem.c_str());
        return false;
    }
    if (std::string problem = load_library(); !problem.empty()) {
        report_line("cannot serve the text on ws://127.0.0.1:%d: %s", port, problem.c_str());
        return false;
    }
    calls.set_log_level(app_options.verbose ? (LLL_ERR | LLL_WARN) : 0, nullptr);
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = port;
    info.iface = "127.0.0.1";
    info.protocols = protocols;
    info.gid = -1;
    info.uid = -1;
    // Text frames that are not UTF-8 are garbage: libwebsockets closes on them.
    info.options = LWS_SERVER_OPTION_DISABLE_IPV6 | LWS_SERVER_OPTION_VALIDATE_UTF8;
    info.timeout_secs = 5;             // a handshake that does not finish
    info.max_http_header_data = 2048;  // a handshake is far smaller
    info.fd_limit_per_thread = unsigned(websocket_max_clients) + 8;
    server.context = calls.create_context(&info);
    if (!server.context) {
        report_line("cannot serve the text on ws://127.0.0.1:%d", port);
        return false;
    }
    return true;
}

void websocket_stop() {
    if (server.context) calls.context_destroy(server.context);
    server = Server{};
}

bool websocket_running() { return server.context != nullptr; }

void websocket_send(const std::string& text) {
    for (auto& [wsi, c] : server.clients) {
        if (c.dropped) continue;
        if (c.queued + text.size() > websocket_queue_cap) {
            drop(wsi, c);
            continue;
        }
        c.queue.push_back(text);
        c.queued += text.size();
        calls.callback_on_writable(wsi);
    }
    websocket_pump();
}

void websocket_pump() {
    if (server.context) calls.service(server.context, -1);
}

int websocket_client_count() {
    int n = 0;
    for (const auto& [wsi, c] : server.clients) n += !c.dropped;
    return n;
}

size_t websocket_queued_bytes() {
    size_t n = 0;
    for (const auto& [wsi, c] : server.clients) n += c.queued;
    return n;
}

int websocket_dropped_count() { return server.dropped; }
