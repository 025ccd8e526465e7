// websocket.cpp — the page-text server's input path: whatever a client sends
// (a handshake or not, frames or garbage) goes through a real loopback
// socket to the server, which is pumped until it has dealt with it. The
// server must never crash, hang or keep the client's bytes, and must still
// serve the next client. libwebsockets reads only from its sockets, so the
// bytes take the same road as a client's.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/text_out/websocket_server.h"
#include "harness/websocket_client.h"

namespace {

int port() {
    static const int p = 30000 + int(getpid() % 20000);
    return p;
}

void pump() { websocket_pump(); }

bool started() {
    if (!websocket_running() && !websocket_start(port())) std::abort();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = started();
    (void)ready;
    if (size > 64 * 1024) return 0;
    {
        LoopbackClient client(port());
        client.send_bytes(std::string(reinterpret_cast<const char*>(data), size), pump);
        for (int i = 0; i < 20 && client.open(); ++i) {
            pump();
            client.receive();
        }
        websocket_send("x");  // a message to whoever got through, as at a wait
        for (int i = 0; i < 5; ++i) pump();
    }
    // The client has gone: the server lets it go and holds nothing for it.
    for (int i = 0; i < 200 && websocket_client_count() > 0; ++i) pump();
    if (websocket_client_count() != 0 || websocket_queued_bytes() != 0) std::abort();
    return 0;
}
