// websocket_server.h — the page text served on a local WebSocket
// (ws://127.0.0.1:PORT), one plain text frame a message to every client, for
// the web pages learners read the text in. Built on libwebsockets, served
// from the program's pump without blocking: a client that does not keep up
// is dropped once its queue passes a cap, and what clients send is read and
// thrown away (a client that floods or breaks the protocol is disconnected).
#pragma once

#include <cstddef>
#include <string>

// Listens on 127.0.0.1:port; false (and one line on stderr) when it cannot.
bool websocket_start(int port);
void websocket_stop();
bool websocket_running();
// Queues text for every connected client.
void websocket_send(const std::string& text);
// Accepts, reads and writes whatever is ready, without waiting.
void websocket_pump();

// For tests and benchmarks.
int websocket_client_count();
size_t websocket_queued_bytes();  // over every client
int websocket_dropped_count();    // clients dropped for a full queue, a flood or garbage

// Limits (a client past one is dropped).
constexpr int websocket_max_clients = 16;
constexpr size_t websocket_queue_cap = 256 * 1024;        // bytes waiting for one client
constexpr size_t websocket_input_cap_per_second = 64 * 1024;  // bytes a client may send a second
