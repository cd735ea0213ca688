#pragma once
// Connections of the service at the level of line bytes: each over a socket
// pair whose far end holds the client's data link, on a clock the test runs.

#include "ServiceFixture.h"

#include "comms/BufferedDataLink.h"
#include "matchmaker/Connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mmtest {

using namespace std::chrono_literals;

class LineTest : public ServiceTest {
protected:
    using Clock = Connection::Clock;

    // One connection and the client's end of its line.
    struct End {
        LineTest& test;
        int far = -1;
        std::unique_ptr<Connection> connection;
        BufferedDataLink client;
        EnvelopeWriter encoder;

        End(LineTest& owner, ConnectionConfig cc) : test(owner) {
            int fds[2];
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
            fcntl(fds[0], F_SETFL, O_NONBLOCK);
            fcntl(fds[1], F_SETFL, O_NONBLOCK);
            far = fds[1];
            connection = std::make_unique<Connection>(*owner.service, fds[0], "pair", cc, owner.t);
        }
        ~End() {
            connection.reset();
            if (far >= 0) close(far);
        }

        // What the connection wrote to the line since the last look.
        std::string line() {
            std::string out;
            char b[4096];
            ssize_t n;
            while ((n = read(far, b, sizeof b)) > 0)
                out.append(b, std::size_t(n));
            return out;
        }
        void raw(const std::string& bytes) {
            connection->bytesIn(bytes.data(), bytes.size(), test.t);
        }
        // Feeds the connection's output to the client's link; the payloads it received.
        std::vector<std::string> toClient() {
            std::string bytes = line();
            client.feed(bytes.data(), bytes.size(), test.sec());
            std::vector<std::string> frames;
            std::string p;
            while (client.receive(p))
                frames.push_back(p);
            flushClient();
            return frames;
        }
        void flushClient() {
            std::string out = client.takeOutput();
            if (!out.empty()) raw(out);
        }
        void sendClient(Message& m) {
            std::string e = encoder.encode(m);
            ASSERT_EQ(client.send(e.data(), std::int32_t(e.size()), test.sec()),
                      std::int32_t(e.size()));
            flushClient();
        }
        // A service request through the link; its answers are then on the line.
        void request(const NbMessage& nb) {
            DataBlock block;
            int n = encodeBlock(nb, block);
            A2P a(block, n);
            sendClient(a);
            test.settle();
            test.later(1ms);
        }
        // Up to the greeting, as a client through its own modem does it.
        void greet() {
            Clogin_begin begin(String(""), String(""), String("7"), String(""));
            sendClient(begin);
            std::vector<std::string> frames = toClient();
            ASSERT_EQ(kinds(frames), std::vector<int>{Plogin_ack::Kind});
            // The client resets its link while it handles the acknowledgement.
            client.core().resetSequence();
            test.later(600ms);
            frames = toClient();
            ASSERT_EQ(kinds(frames), std::vector<int>{Phello::Kind});
            Chello hello;
            sendClient(hello);
            toClient();
        }
        void loginAs(const char* nick, const char* password) {
            NbMessage arrive{};
            arrive.type = Parrive;
            std::strcpy(arrive.u.player.nickname, nick);
            std::strcpy(arrive.u.player.password, password);
            request(arrive);
            std::vector<std::string> frames = toClient();
            ASSERT_EQ(frames.size(), 1u);
        }
    };

    void SetUp() override {
        ServiceTest::SetUp();
        t = now;
    }

    End& open(ConnectionConfig cc = {}) {
        ends.push_back(std::make_unique<End>(*this, cc));
        return *ends.back();
    }

    void later(std::chrono::milliseconds ms) {
        t += ms;
        now = t; // one clock for the service and the connections
        service->tick(t);
        for (auto& e : ends)
            e->connection->tick(t);
    }

    std::int32_t sec() const {
        return std::int32_t(
            std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
    }
    static int kindOf(const std::string& envelope) {
        return envelope.size() >= 10 ? (std::uint8_t(envelope[8]) << 8 | std::uint8_t(envelope[9]))
                                     : -1;
    }
    // The service reply or notice an envelope of the service carries.
    static Reply replyOf(const std::string& envelope) {
        Block b(Block::RouterCapacity, nullptr);
        b.write(envelope.data() + 8, std::uint32_t(envelope.size() - 8));
        std::unique_ptr<Message> m(readMessage(b, nullptr));
        Message::readBody(b, *m);
        EXPECT_EQ(m->kind(), P2A::Kind);
        return m->kind() == P2A::Kind ? Client::decode(*m) : Reply{};
    }
    static std::vector<int> kinds(const std::vector<std::string>& frames) {
        std::vector<int> out;
        for (const std::string& f : frames)
            out.push_back(kindOf(f));
        return out;
    }

    Clock::time_point t;
    std::vector<std::unique_ptr<End>> ends;
};

} // namespace mmtest
