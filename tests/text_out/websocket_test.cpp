// The page text on a local WebSocket: every client gets every message, a
// client that never reads is dropped at its queue's cap while the others
// go on, what clients send is thrown away, floods and garbage end only the
// client that sent them, and a port already taken is told in one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/text_out/text_out.h"
#include "app/text_out/websocket_server.h"
#include "harness/shift_jis.h"
#include "harness/scripted_reading.h"
#include "harness/terminal_lines.h"
#include "text/text_fixture.h"
#include "harness/websocket_client.h"

namespace {

// A port of this process's own, away from the default one a player may use.
int test_port() { return 20000 + int(getpid() % 20000); }

void pump() { websocket_pump(); }

class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(websocket_start(port)); }
    void TearDown() override { websocket_stop(); }
    std::unique_ptr<LoopbackClient> connected() {
        auto c = std::make_unique<LoopbackClient>(port);
        EXPECT_TRUE(c->handshake(pump));
        return c;
    }
    const int port = test_port();
};

TEST_F(WebSocketTest, AClientThatNeverReadsIsDroppedAndTheOthersGetEverything) {
    auto reader = connected();
    auto sleeper = connected();
    ASSERT_EQ(websocket_client_count(), 2);
    const std::string page(3000, 'x');  // about a page of Japanese in UTF-8
    std::vector<std::string> sent;
    size_t most_queued = 0;
    for (int i = 0; i < 2000 && websocket_dropped_count() == 0; ++i) {
        sent.push_back(std::to_string(i) + page);
        websocket_send(sent.back());
        most_queued = std::max(most_queued, websocket_queued_bytes());
        for (int k = 0; k < 4; ++k) {
            pump();
            reader->receive();
        }
    }
    EXPECT_EQ(websocket_dropped_count(), 1) << "the sleeping client is dropped";
    EXPECT_LE(most_queued, 2 * websocket_queue_cap) << "memory stays bounded";
    EXPECT_TRUE(sleeper->closed_by_server(pump));
    for (int k = 0; k < 2000 && reader->messages().size() < sent.size(); ++k) {
        pump();
        reader->receive();
    }
    EXPECT_EQ(reader->messages(), sent);
    EXPECT_EQ(websocket_client_count(), 1);
}

TEST_F(WebSocketTest, WhatClientsSendIsDroppedAndFloodsOrGarbageEndOnlyTheirSender) {
    auto good = connected();
    auto chatty = connected();
    EXPECT_TRUE(chatty->send_bytes(LoopbackClient::frame(1, "hello?"), pump));
    for (int k = 0; k < 50; ++k) pump();
    EXPECT_EQ(websocket_client_count(), 2) << "a message is read and thrown away";

    struct Bad {
        const char* name;
        std::string bytes;
        bool handshake;
    };
    const std::string big(4000, 'a');
    std::string flood;
    for (int i = 0; i < 40; ++i) flood += LoopbackClient::frame(2, big);
    const Bad bad[] = {
        {"garbage instead of a handshake", std::string(3000, '\x01'), false},
        {"a text frame that is not UTF-8", LoopbackClient::frame(1, "\xff\xfe bad"), true},
        {"a ping longer than a control frame may be", LoopbackClient::frame(9, std::string(200, 'p')), true},
        {"a flood", flood, true},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        LoopbackClient c(port);
        if (b.handshake) {
            ASSERT_TRUE(c.handshake(pump));
        }
        c.send_bytes(b.bytes, pump);
        EXPECT_TRUE(c.closed_by_server(pump));
    }
    websocket_send("まだ");
    for (int k = 0; k < 200 && good->messages().empty(); ++k) {
        pump();
        good->receive();
    }
    EXPECT_EQ(good->messages(), std::vector<std::string>{"まだ"});
}

TEST(WebSocketPort, ATakenPortIsToldInOneLineAndTheReadingGoesOn) {
    TextScenario scene;
    TerminalLines lines;
    // Another program holds the port.
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(test_port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    scene.start(sjis("あ▲い■"));
    app_options.text_out.websocket_port = test_port();
    app_options.text_out.to_stdout = false;
    text_out_start();  // a second server on the same port
    EXPECT_EQ(lines.take(), "velmora: cannot serve the text on ws://127.0.0.1:" + std::to_string(test_port()) +
                                ": Address already in use\n");
    ScriptedReading reader(300);
    reader.key_press(KIT_KEY_RETURN);
    reader.record([] { page_loop(); });
    EXPECT_TRUE(reader.finished());
    EXPECT_FALSE(websocket_running());
    close(holder);
}

}  // namespace
