// websocket_absent.cpp — the page text server where the program cannot
// listen on a socket (the web build): asked to start, it says so and serves
// nothing; the page's other text outputs work as ever.
#include <cstdio>

#include "app/text_out/websocket_server.h"
#include "platform/kit.h"

bool websocket_start(int) {
    std::fprintf(stderr, "%s: the page text cannot be served on a WebSocket from a web page\n",
                 kit_program_name());
    return false;
}
void websocket_stop() {}
bool websocket_running() { return false; }
void websocket_send(const std::string&) {}
void websocket_pump() {}
int websocket_client_count() { return 0; }
size_t websocket_queued_bytes() { return 0; }
int websocket_dropped_count() { return 0; }
