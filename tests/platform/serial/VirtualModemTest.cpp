/*
 * Drives the virtual modem from the program's side through write, read, status and setControl,
 * with the test playing the clock and the far end. The fixture hands the modem a time in
 * milliseconds and a dialer that makes a FakeLink, so a test moves a connection along by setting
 * the link's state or buffers and then calling into the modem again. A call goes from command mode
 * through the terminal server to an online connection, and back by escape, hang-up or a closed
 * peer. The last test swaps the fakes for real sockets.
 */
#include "platform/serial/VirtualModem.h"
#include "EchoServer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace {

using platform::ByteLink;
using platform::VirtualModem;

// The far end of the terminal server's connection, played by the test.
class FakeLink : public ByteLink {
public:
    State state = State::Connecting;
    std::string why = "Connection refused";
    std::string fromModem;
    std::string toModem;
    std::size_t accept = static_cast<std::size_t>(-1); // bytes taken per write

    State progress() override { return state; }
    const std::string& error() const override { return why; }
    std::size_t read(std::uint8_t* buffer, std::size_t n) override {
        // Before Up and after Down the link gives and takes nothing, so bytes the program sends
        // early must be held by the modem itself.
        if (state != State::Up) return 0;
        std::size_t k = std::min(n, toModem.size());
        std::copy_n(toModem.begin(), k, buffer);
        toModem.erase(0, k);
        return k;
    }
    std::size_t write(const std::uint8_t* bytes, std::size_t n) override {
        if (state != State::Up) return 0;
        n = std::min(n, accept);
        fromModem.append(reinterpret_cast<const char*>(bytes), n);
        return n;
    }
};

class Modem : public ::testing::Test {
protected:
    void SetUp() override {
        modem.setClock([this] { return ms; });
        modem.setDialer([this](const std::string& host, const std::string& port) {
            dialled = host + " " + port;
            auto l = std::make_unique<FakeLink>();
            // The modem owns the link; this pointer is for steering it and is replaced at the next
            // dial.
            link = l.get();
            return std::unique_ptr<ByteLink>(std::move(l));
        });
        std::string error;
        ASSERT_TRUE(modem.open(error));
        modem.setRate(38400);
        modem.setControl(true, true);
    }
    void send(const std::string& s) {
        EXPECT_EQ(modem.write(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()), s.size());
    }
    std::string take() {
        std::string out;
        std::uint8_t buf[512];
        std::size_t n;
        while ((n = modem.read(buf, sizeof buf)) > 0)
            out.append(reinterpret_cast<char*>(buf), n);
        return out;
    }
    void dial() {
        send("ATDT5551234\r");
        take();
    }
    // The link exists once the command's carriage return has been handled, so its state can be set
    // only after send. The calls that follow let the modem see Up and drain whatever it printed,
    // leaving an online modem with nothing left to read.
    void connectTo(const std::string& cmd = "tcp 10.0.0.7 7018\r") {
        dial();
        send(cmd);
        take();
        link->state = ByteLink::State::Up;
        modem.status();
        take();
    }

    std::int64_t ms = 100000;
    VirtualModem modem;
    FakeLink* link = nullptr;
    std::string dialled;
};

TEST_F(Modem, CommandModeEchoesAndAnswersEveryAtLine) {
    EXPECT_FALSE(modem.status().dcd);
    EXPECT_TRUE(modem.status().dsr);
    send("ATZ\r");
    EXPECT_EQ(take(), "ATZ\r\r\nOK\r\n");
    send("at&f e1 v1\r");
    EXPECT_EQ(take(), "at&f e1 v1\r\r\nOK\r\n");
    send("hello\r"); // not for the modem: echoed, no answer
    EXPECT_EQ(take(), "hello\r");
    // The line ends at the carriage return, so the answer is queued before the line feed is
    // echoed; that is why a lone line feed comes last.
    send("A");
    send("T\r\n");
    EXPECT_EQ(take(), "AT\r\r\nOK\r\n\n");
}

TEST_F(Modem, DialConnectsRaisesCarrierAndPromptsOnce) {
    send("atdt0w5551234\r");
    EXPECT_EQ(take(), "atdt0w5551234\r\r\nCONNECT 38400\r\n\r\nParlomex terminal server\r\n\r\n"
                      "ascend% ");
    EXPECT_TRUE(modem.status().dcd);
    EXPECT_EQ(modem.mode(), VirtualModem::Mode::Terminal);
    send("\r");
    EXPECT_EQ(take(), "\r\nascend% ");
}

TEST_F(Modem, TerminalServerRejectsWhatItDoesNotKnow) {
    dial();
    const std::pair<const char*, const char*> cases[] = {
        {"telnet host\r", "telnet host\r\n?Unknown command\r\nascend% "},
        {"tcp host\r", "tcp host\r\nusage: tcp <host> <port>\r\nascend% "},
        {"tcp host 0\r", "tcp host 0\r\nusage: tcp <host> <port>\r\nascend% "},
        {"tcp host 70000\r", "tcp host 70000\r\nusage: tcp <host> <port>\r\nascend% "},
        {"tcp ho;st 7018\r", "tcp ho;st 7018\r\nusage: tcp <host> <port>\r\nascend% "},
        {"tcp a b c\r", "tcp a b c\r\nusage: tcp <host> <port>\r\nascend% "},
    };
    for (auto [in, out] : cases) {
        send(in);
        EXPECT_EQ(take(), out) << in;
    }
    EXPECT_EQ(link, nullptr); // nothing was dialled
}

TEST_F(Modem, TcpCommandPassesBytesBothWaysUntouched) {
    dial();
    // The data link starts right behind the command, before the connection is up.
    const std::string frame("\x10\x02\x00hello\x10\x03\x12\x34", 12);
    // One write holds the command and 12 bytes of data. The modem has to split it at the carriage
    // return, keep the rest out of the terminal server's line and hold it until the link is up.
    send("tcp 10.0.0.7 7018\r" + frame);
    EXPECT_EQ(dialled, "10.0.0.7 7018");
    EXPECT_EQ(take(), "tcp 10.0.0.7 7018\r\n");
    EXPECT_EQ(modem.mode(), VirtualModem::Mode::Connecting);
    EXPECT_EQ(link->fromModem, "");
    link->state = ByteLink::State::Up;
    take();
    EXPECT_EQ(modem.mode(), VirtualModem::Mode::Online);
    EXPECT_EQ(link->fromModem, frame);
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    send(binary);
    EXPECT_EQ(link->fromModem, frame + binary);
    // An escape or command coming from the far end is plain data and must reach the program
    // unchanged.
    link->toModem = binary + "+++ATH\r";
    EXPECT_EQ(take(), binary + "+++ATH\r");
    EXPECT_TRUE(modem.status().dcd);
}

TEST_F(Modem, RefusedConnectionPrintsWhyAndPromptsAgain) {
    dial();
    send("tcp 10.0.0.7 7018\r");
    take();
    link->state = ByteLink::State::Down;
    EXPECT_EQ(take(), "tcp: 10.0.0.7 7018: Connection refused\r\nascend% ");
    EXPECT_EQ(modem.mode(), VirtualModem::Mode::Terminal);
    EXPECT_TRUE(modem.status().dcd); // the call to the terminal server stays up
}

TEST_F(Modem, EscapeNeedsSilenceOnBothSides) {
    connectTo();
    ms += 1500;
    send("+++");
    ms += 500;
    EXPECT_EQ(take(), ""); // still inside the guard time
    // That makes 1100 ms since the pluses. No answer at 500 and one at 1100 puts the end of the
    // guard time between the two.
    ms += 600;
    EXPECT_EQ(take(), "\r\nOK\r\n");
    EXPECT_EQ(modem.mode(), VirtualModem::Mode::Command);
    EXPECT_TRUE(modem.status().dcd);
    EXPECT_EQ(link->fromModem, "+++"); // the pluses went through, as on a Hayes modem
}

TEST_F(Modem, PlusesInsideDataAreNoEscape) {
    const char* cases[] = {"x+++", "+++y", "++x+"};
    for (const char* data : cases) {
        // Lowering DTR resets the modem whatever the last case left, so each case starts from a
        // new call.
        modem.setControl(false, true); // hang up between cases
        modem.setControl(true, true);
        connectTo();
        ms += 1500;
        send(data);
        ms += 2000;
        EXPECT_EQ(take(), "") << data;
        EXPECT_EQ(modem.mode(), VirtualModem::Mode::Online) << data;
    }
    // No silence before them.
    send("abc");
    // Just 200 ms pass after abc, so the long silence that follows the pluses cannot make them an
    // escape.
    ms += 200;
    send("+++");
    ms += 2000;
    EXPECT_EQ(take(), "");
}

TEST_F(Modem, HangUpAnswersOkBeforeDroppingCarrier) {
    connectTo();
    ms += 1500;
    send("+++");
    ms += 1500;
    take();
    send("ATH\r");
    EXPECT_TRUE(modem.status().dcd); // the answer is not yet read
    EXPECT_EQ(take(), "ATH\r\r\nOK\r\n");
    EXPECT_FALSE(modem.status().dcd);
    EXPECT_FALSE(modem.callUp());
    send("ATDT1\r"); // and it can dial again
    EXPECT_NE(take().find("CONNECT"), std::string::npos);
}

TEST_F(Modem, DroppingDtrHangsUpAtOnce) {
    connectTo();
    link->toModem = "unread";
    modem.setControl(false, true);
    EXPECT_FALSE(modem.status().dcd);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(modem.mode(), VirtualModem::Mode::Command);
}

TEST_F(Modem, DroppingDtrBeforeTheHangUpAnswerIsReadLeavesNoCarrier) {
    connectTo();
    ms += 1500;
    send("+++");
    ms += 1500;
    take();
    send("ATH\r"); // the OK is never read: the port is closed straight away
    // The hang-up is waiting for its OK to be read. Lowering DTR must finish it at once and
    // discard that OK, or the next program to open the port would find a stale carrier and answer.
    modem.setControl(false, false);
    EXPECT_FALSE(modem.status().dcd);
    modem.setControl(true, true);
    EXPECT_FALSE(modem.status().dcd);
    EXPECT_EQ(take(), "");
}

TEST_F(Modem, PeerClosingEndsTheCallAfterItsLastBytes) {
    connectTo();
    link->toModem = "bye";
    std::uint8_t buf[3];
    // The buffer is exactly as long as bye, so nothing but the end of the call is left to report.
    // Carrier then stays up until NO CARRIER has been read.
    EXPECT_EQ(modem.read(buf, 3), 3u);
    link->state = ByteLink::State::Down;
    EXPECT_TRUE(modem.status().dcd);
    EXPECT_EQ(take(), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(modem.status().dcd);
}

TEST_F(Modem, OverlongLinesAreRefused) {
    send(std::string(300, 'A') + "\r");
    std::string out = take();
    EXPECT_EQ(out.substr(out.size() - 9), "\r\nERROR\r\n");
    dial();
    send(std::string(300, 't') + "\r");
    out = take();
    EXPECT_NE(out.find("?Line too long\r\nascend% "), std::string::npos);
}

TEST_F(Modem, NobodyReadingHoldsTheLineInsteadOfGrowing) {
    std::string chunk(4096, 'x');
    std::size_t taken = 0;
    // Offers 40 times 4096, or 163840 bytes, with no read between. The echo fills the output
    // buffer, and once it is full write takes less, so the sender keeps the rest and nothing is
    // lost.
    for (int i = 0; i < 40; ++i)
        taken += modem.write(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
    EXPECT_EQ(taken, VirtualModem::maxBuffered);
    EXPECT_EQ(take().size(), VirtualModem::maxBuffered);
}

TEST_F(Modem, SlowSocketKeepsTheRestWithTheUart) {
    connectTo();
    link->accept = 2;
    EXPECT_EQ(modem.write(reinterpret_cast<const std::uint8_t*>("abcdef"), 6), 2u);
    EXPECT_EQ(link->fromModem, "ab");
}

TEST(ModemOverTcp, ConnectsToARealServer) {
    EchoServer server;
    VirtualModem modem;
    std::string error;
    modem.open(error);
    modem.setControl(true, true);
    auto send = [&](const std::string& s) {
        modem.write(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    // Real sockets need time, so this polls for up to 5 seconds and returns what came, even when
    // the wanted text did not; the caller's check then shows it.
    auto until = [&](const std::string& want) {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.find(want) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            std::uint8_t buf[256];
            std::size_t n = modem.read(buf, sizeof buf);
            got.append(reinterpret_cast<char*>(buf), n);
            if (!n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    };
    send("ATD1\r");
    until("ascend% ");
    send("tcp 127.0.0.1 " + server.portText() + "\r");
    // Matches the end of the echoed command, which may come before the connection is up; the data
    // sent next is then held and passed on later.
    until("\r\n");
    send("round trip");
    EXPECT_NE(until("round trip").find("round trip"), std::string::npos);
    EXPECT_EQ(server.accepted(), 1);
    server.hangUp();
    EXPECT_NE(until("NO CARRIER").find("NO CARRIER"), std::string::npos);
    EXPECT_FALSE(modem.status().dcd);

    send("ATD1\r");
    until("ascend% ");
    send("tcp 127.0.0.1 " + std::to_string(EchoServer::closedPort()) + "\r");
    std::string refused = until("ascend% ");
    EXPECT_NE(refused.find("Connection refused"), std::string::npos) << refused;
}

} // namespace
