// websocket_client.h — a small WebSocket client over a loopback socket, for
// the tests and the fuzzing harness of the page-text server. The server runs
// on this same thread, so every wait pumps it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

class LoopbackClient {
public:
    explicit LoopbackClient(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        fcntl(fd_, F_SETFL, O_NONBLOCK);
        connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);  // completes while the server pumps
    }
    ~LoopbackClient() {
        if (fd_ >= 0) close(fd_);
    }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    // Sends what it can of bytes; false once the connection is refused or gone.
    bool send_bytes(const std::string& bytes, const std::function<void()>& pump) {
        size_t sent = 0;
        for (int tries = 0; sent < bytes.size() && tries < 2000; ++tries) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) sent += size_t(n);
            else if (n < 0 && errno != EAGAIN && errno != ENOTCONN) return false;
            pump();
        }
        return sent == bytes.size();
    }
    // The opening handshake; true when the server answered 101.
    bool handshake(const std::function<void()>& pump) {
        const std::string request =
            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        if (!send_bytes(request, pump)) return false;
        for (int tries = 0; tries < 5000 && in_.find("\r\n\r\n") == std::string::npos; ++tries) {
            pump();
            receive();
        }
        const size_t end = in_.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        const bool upgraded = in_.rfind("HTTP/1.1 101", 0) == 0;
        in_.erase(0, end + 4);
        return upgraded;
    }
    // Reads what has arrived; false once the server closed the connection.
    bool receive() {
        char buf[65536];
        for (;;) {
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n > 0) in_.append(buf, size_t(n));
            else if (n == 0) return open_ = false;
            else return errno == EAGAIN ? true : (open_ = false);
        }
    }
    // Complete text frames received so far (unmasked, as a server sends them).
    std::vector<std::string> messages() { return frames(1); }
    // The frames of one opcode received so far.
    std::vector<std::string> frames(int opcode) {
        std::vector<std::string> out;
        size_t at = 0;
        while (in_.size() - at >= 2) {
            const unsigned char b0 = in_[at], b1 = in_[at + 1];
            size_t len = b1 & 0x7F, head = 2;
            if (len == 126) {
                if (in_.size() - at < 4) break;
                len = size_t((unsigned char)in_[at + 2]) << 8 | (unsigned char)in_[at + 3];
                head = 4;
            } else if (len == 127) {
                if (in_.size() - at < 10) break;
                len = 0;
                for (int i = 0; i < 8; ++i) len = len << 8 | (unsigned char)in_[at + 2 + i];
                head = 10;
            }
            if (in_.size() - at < head + len) break;
            if ((b0 & 0x0F) == opcode) out.push_back(in_.substr(at + head, len));
            at += head + len;
        }
        return out;
    }
    // A masked frame as a client must send it.
    static std::string frame(int opcode, const std::string& payload) {
        std::string f(1, char(0x80 | opcode));
        const unsigned char mask[4] = {1, 2, 3, 4};
        if (payload.size() < 126) {
            f += char(0x80 | payload.size());
        } else {
            f += char(0x80 | 126);
            f += char(payload.size() >> 8);
            f += char(payload.size() & 0xFF);
        }
        f.append(reinterpret_cast<const char*>(mask), 4);
        for (size_t i = 0; i < payload.size(); ++i) f += char(payload[i] ^ mask[i % 4]);
        return f;
    }
    bool open() const { return open_; }
    // Waits (pumping) for the server to close this connection, or to send
    // the close frame that begins closing it.
    bool closed_by_server(const std::function<void()>& pump, int tries = 5000) {
        for (int i = 0; i < tries && open_ && frames(8).empty(); ++i) {
            pump();
            receive();
        }
        return !open_ || !frames(8).empty();
    }

private:
    int fd_ = -1;
    bool open_ = true;
    std::string in_;
};
