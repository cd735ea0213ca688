// The serial stream over each line the environment can choose: the stream, the serial module,
// the UART driver and its interrupt handler, the UART model and a real host end.

#include "CommsTestSupport.h"
#include "comms/SerialModule.h"
#include "comms/StreamHandle.h"
#include "platform/serial/PtyLine.h"
#include "platform/serial/VirtualModem.h"
#include "tests/platform/serial/EchoServer.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The fixture splits set-up in two: SetUp() stacks and configures the serial module, but the line
// itself is chosen from PARLOMEX_COM1 when the stream opens. A test therefore calls use() first
// and open() after it, and can look the line up with lineOfCom() only once open() has succeeded.
class EndToEnd : public ::testing::Test, public SerialTest {
protected:
    void SetUp() override {
        platform::attachLine(0, nullptr); // the environment chooses
        stream.push(serial);
        static const char* args[] = {"client", "-cvec", "96"};
        ASSERT_EQ(serial.configure(0, 0, 0, 38400, 10, nullptr, 3, args), 0);
    }
    // A test whose open failed has nothing to close, so the close depends on `opened`. The
    // variable is removed from the environment because it belongs to the whole process and would
    // otherwise choose the line for the next test.
    void TearDown() override {
        if (opened) stream.close();
        stream.pop();
        ::unsetenv("PARLOMEX_COM1");
    }
    void use(const std::string& choice) { ::setenv("PARLOMEX_COM1", choice.c_str(), 1); }
    int open() {
        int r = stream.open();
        opened = r == 0;
        return r;
    }
    // A failed ASSERT leaves only this helper and not the calling test, which goes on to its next
    // statement with the failure recorded.
    void send(const std::string& s) {
        ASSERT_EQ(stream.write(s.data(), static_cast<std::int32_t>(s.size())),
                  static_cast<std::int32_t>(s.size()));
    }
    // Reads until `want` has arrived or five seconds have passed.
    std::string until(const std::string& want) {
        // The result is whatever came in, so it may hold bytes before and after `want`, or lack it
        // after a timeout or a drop. Callers have to check it. Those that compare for equality
        // also prove that no stray bytes were left over from an earlier exchange.
        std::string got;
        auto deadline = SteadyClock::now() + std::chrono::seconds(5);
        while (got.find(want) == std::string::npos && SteadyClock::now() < deadline) {
            if (stream.wait(1) <= 0) continue;
            char buf[512];
            std::int32_t n = stream.nread() > 0 ? stream.read(buf, sizeof buf) : 0;
            // A negative result from read() counts as no bytes; cast straight to size_t it would
            // become a huge length.
            got.append(buf, static_cast<std::size_t>(n > 0 ? n : 0));
            // A negative nread() means that the line is gone and nothing more can come, so the
            // loop ends now and does not run on to the deadline.
            if (stream.nread() < 0 && got.find(want) == std::string::npos) break;
        }
        return got;
    }
    // Input that arrives meanwhile is read and thrown away, so a test that wants the last words of
    // the far end, such as "NO CARRIER", must collect them with until() before it calls this.
    bool dropsWithin(int seconds) {
        auto deadline = SteadyClock::now() + std::chrono::seconds(seconds);
        while (SteadyClock::now() < deadline) {
            char buf[256];
            if (stream.nread() > 0) stream.read(buf, sizeof buf);
            if (serial.module()->eof(serial.module()) == 1) return true;
            stream.wait(1);
        }
        return false;
    }

    StreamHandle stream;
    SerialModule serial;
    bool opened = false;
    std::int64_t ms = 0; // the modem's clock, where a test sets one; outlives the test body
};

// Every byte value once, from 255 down to 0. Carriage return, line feed, XON, XOFF and zero are
// all among them, so a line that translates or swallows control characters fails the comparison.
// There is only one '+' in it, so the data cannot be taken for the modem's "+++" escape.
std::string binary() {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s.push_back(static_cast<char>(255 - i));
    return s;
}

std::string readFd(int fd, std::size_t want) {
    std::string out;
    auto deadline = SteadyClock::now() + std::chrono::seconds(5);
    while (out.size() < want && SteadyClock::now() < deadline) {
        // No stream call runs while the test reads the host end, so without this tick the bytes
        // still waiting in the UART would never reach `fd`.
        platform::machineTick(); // the client side keeps servicing its UART
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1) > 0) {
            char buf[512];
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) out.append(buf, static_cast<std::size_t>(n));
        }
    }
    return out;
}

TEST_F(EndToEnd, PtyPair) {
    use("pty");
    ASSERT_EQ(open(), 0);
    auto* pty = dynamic_cast<platform::PtyLine*>(platform::lineOfCom(0).get());
    ASSERT_NE(pty, nullptr);
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    int slave = ::open(pty->slaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    std::string data = binary();
    send(data);
    EXPECT_EQ(readFd(slave, data.size()), data);
    ASSERT_EQ(::write(slave, data.data(), data.size()), 256);
    EXPECT_EQ(until(data), data);
    ::close(slave);
    EXPECT_TRUE(dropsWithin(5)); // the other side went away: DSR and DCD fall
}

// The reverse of PtyPair: here the test holds the master and the client opens the slave by its
// name, as it would a real device. The slave has to be granted and unlocked before that open.
TEST_F(EndToEnd, HostTtyDevice) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    use(std::string("tty:") + ::ptsname(master));
    ASSERT_EQ(open(), 0);
    std::string data = binary();
    send(data);
    EXPECT_EQ(readFd(master, data.size()), data);
    ASSERT_EQ(::write(master, data.data(), data.size()), 256);
    EXPECT_EQ(until(data), data);
    ::close(master);
}

TEST_F(EndToEnd, MissingTtyFailsTheOpenWithItsReason) {
    use("tty:/dev/parlomex-no-such-tty");
    EXPECT_EQ(open(), -1);
    // The trace has to carry both the choice as it was given and the system's reason, since the
    // caller of open() sees no more than -1.
    EXPECT_TRUE(trace.contains("serial line: tty:/dev/parlomex-no-such-tty: No such file"));
}

TEST_F(EndToEnd, MalformedChoiceFailsTheOpen) {
    use("carrier-pigeon");
    EXPECT_EQ(open(), -1);
    EXPECT_TRUE(trace.contains("PARLOMEX_COM1: unknown serial line 'carrier-pigeon'"));
}

TEST_F(EndToEnd, RawTcpToAnEchoServer) {
    EchoServer server;
    use("tcp:127.0.0.1:" + server.portText());
    ASSERT_EQ(open(), 0);
    std::string data = binary() + binary();
    send(data);
    // The 512 bytes must come back exactly, with nothing before or after them: a raw TCP line adds
    // no dialogue of its own.
    EXPECT_EQ(until(data), data);
    server.hangUp();
    EXPECT_TRUE(dropsWithin(5));
}

TEST_F(EndToEnd, RefusedTcpFailsTheOpen) {
    use("tcp:127.0.0.1:" + std::to_string(EchoServer::closedPort()));
    EXPECT_EQ(open(), -1);
    EXPECT_TRUE(trace.contains("Connection refused"));
    // The connection is refused during the open, and a failed open must not leave the port marked
    // as running.
    EXPECT_FALSE(pserial_state().irq.ports[0].flags & PORT_RUNNING);
}

TEST_F(EndToEnd, VirtualModemDialogueAndPassThrough) {
    EchoServer server;
    ::unsetenv("PARLOMEX_COM1"); // the modem is the default
    ASSERT_EQ(open(), 0);
    auto* modem = dynamic_cast<platform::VirtualModem*>(platform::lineOfCom(0).get());
    ASSERT_NE(modem, nullptr);
    // The modem's time now stands still except where the test adds to `ms`, so the guard times of
    // the escape pass at once and do not depend on the speed of the host.
    modem->setClock([this] { return ms; });

    EXPECT_EQ(serial.module()->eof(serial.module()), 0); // DSR up, no carrier yet: not a drop
    send("ATZ\r");
    // The modem echoes the command with its carriage return and then sends its answer, which gives
    // "ATZ\r" followed by "\r\nOK\r\n".
    EXPECT_NE(until("OK\r\n").find("ATZ\r\r\nOK\r\n"), std::string::npos);
    send("atdt5551234\r");
    std::string greeting = until("ascend% ");
    EXPECT_NE(greeting.find("CONNECT 38400"), std::string::npos) << greeting;
    send("tcp 127.0.0.1 " + server.portText() + "\r");
    // The terminal server's line is read away here, or it would stand in front of the echoed data
    // and break the exact comparison below.
    until("\r\n");
    std::string data = binary();
    send(data);
    EXPECT_EQ(until(data), data);
    // The server holds the data alone, so nothing of the dialogue with the modem or the terminal
    // server leaked into the connection.
    EXPECT_EQ(server.received(), data);

    // Hang-up as the dialler does it: guard, "+++", guard, OK, ATH, OK.
    ms += 2000;
    // The clock goes from 0 to 2000 before the escape and to 4000 after it, which puts two seconds
    // of silence on either side of "+++".
    send("+++");
    ms += 2000;
    EXPECT_NE(until("OK\r\n").find("OK"), std::string::npos);
    send("ATH\r");
    EXPECT_NE(until("OK\r\n").find("OK"), std::string::npos);
    // With no carrier before the dial eof() gave 0; now that a carrier has been there and gone it
    // gives 1. The drop is the loss of the carrier, not its absence.
    EXPECT_TRUE(dropsWithin(5));
}

TEST_F(EndToEnd, VirtualModemPeerHangUpDropsTheLine) {
    EchoServer server;
    ASSERT_EQ(open(), 0);
    send("ATD1\r");
    until("ascend% ");
    send("tcp 127.0.0.1 " + server.portText() + "\r");
    until("\r\n");
    send("ping");
    until("ping");
    server.hangUp();
    // The modem's message arrives as ordinary input and has to be read before the drop is checked.
    // Only after that does nread() turn to -1.
    EXPECT_NE(until("NO CARRIER").find("NO CARRIER"), std::string::npos);
    EXPECT_TRUE(dropsWithin(5));
    EXPECT_EQ(stream.nread(), -1);
}

TEST_F(EndToEnd, VirtualModemRefusedConnectionPromptsAgain) {
    ASSERT_EQ(open(), 0);
    send("ATD1\r");
    until("ascend% ");
    send("tcp 127.0.0.1 " + std::to_string(EchoServer::closedPort()) + "\r");
    std::string reply = until("ascend% ");
    // The first prompt was consumed above, so the one found here is new: a refused connection ends
    // the command but not the call, and the carrier stays.
    EXPECT_NE(reply.find("Connection refused\r\nascend% "), std::string::npos) << reply;
    EXPECT_EQ(serial.module()->eof(serial.module()), 0);
}

TEST_F(EndToEnd, ClosingTheStreamHangsTheModemUp) {
    ASSERT_EQ(open(), 0);
    send("ATD1\r");
    until("ascend% ");
    auto* modem = dynamic_cast<platform::VirtualModem*>(platform::lineOfCom(0).get());
    ASSERT_TRUE(modem->callUp());
    EXPECT_EQ(stream.close(), 0);
    // The test has closed the stream itself, so TearDown() must not close it a second time.
    opened = false;
    EXPECT_FALSE(modem->callUp());
    EXPECT_FALSE(modem->status().dcd);
}

} // namespace
