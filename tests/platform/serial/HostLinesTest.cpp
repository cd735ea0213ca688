// The host-backed lines end to end: pty pairs, a host tty (a pty slave stands in for the
// device) and raw TCP to a local echo server.

#include "EchoServer.h"
#include "platform/serial/PtyLine.h"
#include "platform/serial/TcpLine.h"
#include "platform/serial/TtyLine.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// The line may take part of the bytes or none, so the rest is offered again for up to 5 s. The
// assertion leaves this helper only; the calling test goes on.
void put(platform::SerialLine& line, const std::string& s) {
    std::size_t done = 0;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (done < s.size() && Clock::now() < deadline)
        done += line.write(reinterpret_cast<const std::uint8_t*>(s.data()) + done, s.size() - done);
    ASSERT_EQ(done, s.size());
}

// Reads first and sleeps on the line's descriptor, 10 ms at most, when nothing came. After 5 s it
// returns what it has, and the caller's comparison shows the shortfall.
std::string get(platform::SerialLine& line, std::size_t want) {
    std::string out;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (out.size() < want && Clock::now() < deadline) {
        std::uint8_t buf[512];
        std::size_t n = line.read(buf, sizeof buf);
        out.append(reinterpret_cast<char*>(buf), n);
        if (!n) {
            pollfd p{line.waitFd(), POLLIN, 0};
            ::poll(&p, 1, 10);
        }
    }
    return out;
}

// Polls before each read, so it also works on a blocking descriptor such as the master in the tty
// test. It may return more than `want` if more had arrived.
std::string readFd(int fd, std::size_t want) {
    std::string out;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (out.size() < want && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            char buf[512];
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) out.append(buf, static_cast<std::size_t>(n));
        }
    }
    return out;
}

// Includes the bytes a terminal in its usual mode would act on or change, such as 3, 4, 13, 17 and
// 19.
std::string allBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s.push_back(static_cast<char>(i));
    return s;
}

TEST(PtyLine, OtherSideTalksThroughTheSlave) {
    platform::PtyLine line("COM1");
    std::string error;
    ASSERT_TRUE(line.open(error)) << error;
    ASSERT_FALSE(line.slaveName().empty());
    EXPECT_TRUE(line.status().dcd); // nobody there yet: waiting, not hung up
    put(line, "early");             // kept in the pty until the slave opens
    int slave = ::open(line.slaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    EXPECT_EQ(readFd(slave, 5), "early");
    std::string bytes = allBytes();
    put(line, bytes);
    EXPECT_EQ(readFd(slave, 256), bytes); // raw: nothing translated
    ASSERT_EQ(::write(slave, bytes.data(), bytes.size()), 256);
    EXPECT_EQ(get(line, 256), bytes);
    EXPECT_TRUE(line.status().dsr);
    ::close(slave);
    // Unlike at the start, the slave has now been open once, so its absence counts as a hang-up.
    // Opening it again under the same name brings the carrier back.
    EXPECT_FALSE(line.status().dcd);
    EXPECT_FALSE(line.status().dsr);
    slave = ::open(line.slaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_TRUE(line.status().dcd);
    ::close(slave);
}

TEST(TtyLine, HostDeviceIsRawEightBitBothWays) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::string path = ::ptsname(master);
    platform::TtyLine line(path);
    // Rate and control lines are set while the device is still closed; open() has to apply them,
    // which the speed check below confirms.
    line.setRate(38400);
    line.setControl(true, true);
    std::string error;
    ASSERT_TRUE(line.open(error)) << error;
    // Terminal settings belong to the device, not to a descriptor, so a second one shows what the
    // line has set.
    int slaveFd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ASSERT_EQ(::tcgetattr(slaveFd, &t), 0);
    // No line buffering or echo, no drop of the modem lines at the last close, no hardware flow
    // control, eight data bits, and modem status ignored.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_cflag & HUPCL, 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B38400));
    ::close(slaveFd);
    std::string bytes = allBytes();
    put(line, bytes);
    EXPECT_EQ(readFd(master, 256), bytes);
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), 256);
    EXPECT_EQ(get(line, 256), bytes);
    // A pty has no modem lines: the line counts as up.
    EXPECT_TRUE(line.status().dcd);
    EXPECT_TRUE(line.status().dsr);
    ::close(master);
}

TEST(TtyLine, MissingDeviceIsAClearError) {
    platform::TtyLine line("/dev/parlomex-no-such-tty");
    std::string error;
    EXPECT_FALSE(line.open(error));
    EXPECT_EQ(error, "tty:/dev/parlomex-no-such-tty: No such file or directory");
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.status().dsr);
    // This device can be opened but is not a terminal, so open() must fail at a later step. Just
    // the prefix of the message is checked.
    platform::TtyLine notATty("/dev/null");
    EXPECT_FALSE(notATty.open(error));
    EXPECT_NE(error.find("tty:/dev/null: "), std::string::npos);
}

TEST(TtyLine, RatesMapToTheNearestTermiosSpeed) {
    // 16457 is 2743 away from 19200 and 6857 from 9600, so it goes up. 14400 lies 4800 from both
    // and takes the lower. 200000 is held at 115200, the highest speed used, and 1 becomes the
    // lowest, 50.
    const std::pair<std::uint32_t, speed_t> table[] = {
        {9600, B9600}, {115200, B115200}, {57600, B57600},  {16457, B19200},
        {1, B50},      {14400, B9600},    {200000, B115200}};
    for (auto [rate, code] : table)
        EXPECT_EQ(platform::ttySpeedFor(rate), static_cast<unsigned>(code)) << rate;
}

TEST(TcpLine, RawBytesToAndFromTheServer) {
    EchoServer server;
    platform::TcpLine line("127.0.0.1", server.portText());
    std::string error;
    ASSERT_TRUE(line.open(error)) << error;
    EXPECT_TRUE(line.status().dcd);
    std::string bytes = allBytes();
    put(line, bytes);
    EXPECT_EQ(get(line, 256), bytes);
    // Dropping DTR hangs up; the next open dials again.
    line.setControl(true, true);
    // The control lines were raised just before, so this is a fall, and the connection is closed
    // by the time the call returns.
    line.setControl(false, false);
    EXPECT_FALSE(line.status().dcd);
    EXPECT_FALSE(line.isOpen());
    ASSERT_TRUE(line.open(error)) << error;
    auto until = Clock::now() + std::chrono::seconds(5);
    // A connection can succeed before the server's thread has accepted it. hangUp() closes only
    // accepted clients, so the second one must be counted first.
    while (server.accepted() < 2 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(server.accepted(), 2);
    server.hangUp();
    auto deadline = Clock::now() + std::chrono::seconds(5);
    std::uint8_t b;
    // The server's close may take a moment to show on this side, so the loop reads and asks again
    // until the carrier falls.
    while (line.status().dcd && Clock::now() < deadline) {
        line.read(&b, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(line.status().dcd);
}

TEST(TcpLine, RefusedAndUnresolvableTargetsSayWhy) {
    std::string port = std::to_string(EchoServer::closedPort());
    platform::TcpLine refused("127.0.0.1", port);
    std::string error;
    EXPECT_FALSE(refused.open(error));
    EXPECT_EQ(error, "tcp:127.0.0.1:" + port + ": Connection refused");
    EXPECT_FALSE(refused.status().dsr);
    // The port must be a number: a service name is refused, even a well-known one.
    platform::TcpLine badPort("127.0.0.1", "http");
    EXPECT_FALSE(badPort.open(error));
    EXPECT_EQ(error, "tcp:127.0.0.1:http: bad port");
}

} // namespace
