// The client's whole stack end to end over the host back-ends of a COM port: a pty whose other
// side the test opens, and a host tty device (the slave of a pty pair, the test holding the
// master). The test plays modem and terminal server on the far side and then the data link; the
// provider dials, reaches the prompt, sends the command that opens the connection, and message
// envelopes travel both ways through the connection router, around a suspend and resume of the
// port; then the drain, the hang-up, the close and the stop. And when the far side goes away
// the stack says so instead of waiting.

#include "CommsTestSupport.h"
#include "comms/Kq417dl.h"
#include "comms/SerialStackProvider.h"
#include "comms/StreamHandle.h"
#include "framework/Messages.h"
#include "platform/core/Clock.h"
#include "platform/serial/PtyLine.h"
#include "platform/serial/TtyLine.h"
#include "support/DialSettings.h"
#include "support/FarEnd.h"
#include "support/RouterTraffic.h"
#include "support/SimClock.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

// Nothing listens there: the far end is the service itself.
const char* const tcpCommand = "tcp 127.0.0.1 4000";

// Whether `done` comes to hold within a few seconds, the client's side servicing its UART
// meanwhile (bytes leave it only then).
template <class Done>
bool within(Done done) {
    auto deadline = Steady::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Steady::now() > deadline) return false;
        platform::machineTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

enum class BackEnd { Pty, Tty };

struct Case {
    const char* name;
    BackEnd backEnd;
    // The far side opens only once the dial has begun, as a terminal program started by hand
    // after the client has named its pty; what the client wrote meanwhile waits in the pty.
    bool attachLate;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class BackEndEndToEnd : public ::testing::TestWithParam<Case>, public SerialTest {
protected:
    void SetUp() override {
        platform::attachLine(0, nullptr); // the environment chooses
        // Unpaced, so that the test stays fast whatever the caller's environment says.
        if (const char* pacing = ::getenv("PARLOMEX_SERIAL_PACING")) {
            savedPacing = pacing;
            ::unsetenv("PARLOMEX_SERIAL_PACING");
        }
        if (GetParam().backEnd == BackEnd::Pty) {
            ::setenv("PARLOMEX_COM1", "pty", 1);
            return;
        }
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        ::setenv("PARLOMEX_COM1", (std::string("tty:") + ::ptsname(master)).c_str(), 1);
    }
    void TearDown() override {
        if (master >= 0) ::close(master);
        ::unsetenv("PARLOMEX_COM1");
        if (!savedPacing.empty()) ::setenv("PARLOMEX_SERIAL_PACING", savedPacing.c_str(), 1);
    }

    // How the far side is reached once the stream is open: the name of the pty's other side,
    // to be opened; or, for the device, the master of the pair whose slave the stack opened.
    bool farSide(std::string& path, int& fd) {
        std::shared_ptr<platform::SerialLine> line = platform::lineOfCom(0);
        if (GetParam().backEnd == BackEnd::Pty) {
            auto* pty = dynamic_cast<platform::PtyLine*>(line.get());
            if (!pty) return false;
            path = pty->slaveName();
            return true;
        }
        if (!dynamic_cast<platform::TtyLine*>(line.get())) return false;
        fd = master;
        master = -1; // the far end owns it now
        return true;
    }

    // Starts the stack, opens it, dials and checks the dialogue the far end saw.
    void dial() {
        ASSERT_EQ(provider.start(&stream, &lineHolder), nullptr);
        ASSERT_NE(lineHolder, nullptr);
        ASSERT_EQ(stream.open(), 0) << trace.text();
        std::string path;
        int fd = -1;
        ASSERT_TRUE(farSide(path, fd));
        std::vector<std::string> answers = envelopesOf<P2A>(down);
        auto attach = [this, &path, &fd, &answers] {
            if (!path.empty())
                fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            far = std::make_unique<FarEnd>(fd, std::move(answers));
        };
        std::thread late;
        if (GetParam().attachLate)
            late = std::thread([&attach] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                attach();
            });
        else
            attach();
        int connected = stream.connect();
        if (late.joinable()) late.join();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(connected, 0) << trace.text();
        // The command is on its way: the far end takes it as the link's first bytes come.
        ASSERT_TRUE(within([this] { return far->phase() == FarEnd::Phase::Link; }));
        EXPECT_TRUE(far->callUp());
        EXPECT_EQ(far->commandLines(), (std::vector<std::string>{"ATZ", "at", "atdt5551234"}));
        EXPECT_EQ(far->terminalCommand(), tcpCommand);
    }

    const std::vector<std::string> up = recordsUp(), down = recordsDown();
    StreamHandle stream; // outlives the provider, which pops what is left of its modules
    SerialStackProvider provider{dialSettings(), nullptr, String(tcpCommand)};
    SerialModule* lineHolder = nullptr;
    std::unique_ptr<FarEnd> far;
    int master = -1;
    std::string savedPacing;
};

TEST_P(BackEndEndToEnd, DialsLinksAndCarriesEnvelopesBothWays) {
    ASSERT_NO_FATAL_FAILURE(dial());

    // Half the traffic, then the port handed over and taken back with the call up (as around
    // a game), then the rest.
    const std::vector<std::string> firstUp(up.begin(), up.begin() + 6);
    const std::vector<std::string> restUp(up.begin() + 6, up.end());
    RouterClient client(stream);
    auto firstDone = [this] { return far->answered() == 6 && far->idle(); };
    ASSERT_EQ(client.exchange(firstUp, 6, firstDone, std::chrono::seconds(10)), "");
    EXPECT_EQ(provider.drain(), 0);
    EXPECT_EQ(provider.suspend(), 0);
    EXPECT_EQ(provider.resume(), 0);
    auto allDone = [this] { return far->delivered(); };
    ASSERT_EQ(client.exchange(restUp, down.size() - 6, allDone, std::chrono::seconds(10)), "");

    EXPECT_TRUE(client.received() == down);
    ASSERT_NO_FATAL_FAILURE(expectEnvelopesOfUp(far->received(), up));
    // A clean line: every byte through unchanged, so no frame arrived damaged or out of turn at
    // either end. On a loaded machine the client may still refuse a frame for want of room, and
    // the far end then goes back and sends it again; nothing else may make it go back.
    LinkPeer::Stats stats = far->stats();
    EXPECT_EQ(stats.badFrames, 0);
    EXPECT_EQ(stats.duplicates, 0);
    EXPECT_EQ(stats.outOfOrder, 0);
    const LinkCounters& mine = dl_core(stream.head()->top)->counters();
    EXPECT_EQ(mine.crcErrors, 0);
    EXPECT_EQ(mine.sequenceErrors, 0);
    EXPECT_LE(stats.goBacks, mine.tooBig) << "resent " << stats.resent << ", client timer runs "
                                          << mine.timerExpiries << ", far ENQs " << stats.enqsSent;
    EXPECT_EQ(mine.timerExpiries, 0) << "a stall: an acknowledgement was overdue";
    EXPECT_EQ(provider.drain(), 0);

    // The hang-up's guard times on a clock that runs at every read, going on from the real
    // one; the far end is told that the escape comes.
    far->expectHangUp();
    {
        SimClock clock(5000, platform::timeNow());
        EXPECT_EQ(stream.disconnect(), 0) << trace.text();
    }
    EXPECT_FALSE(far->callUp());
    std::vector<std::string> lines = far->commandLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ATH");
    EXPECT_EQ(stream.close(), 0);
    provider.stop(&stream);
}

using BackEndGoingAway = BackEndEndToEnd;

// The far side ends in the middle of a call: blocking writes fail within the window instead of
// waiting for credit that never comes, the drain fails, the stream reports the dropped line, the
// hang-up gets no answer, and the stack still closes and stops.
TEST_P(BackEndGoingAway, FarSideEndingDropsTheLine) {
    ASSERT_NO_FATAL_FAILURE(dial());
    RouterClient client(stream);
    const std::vector<std::string> firstUp(up.begin(), up.begin() + 2);
    auto done = [this] { return far->answered() == 2 && far->idle(); };
    ASSERT_EQ(client.exchange(firstUp, 2, done, std::chrono::seconds(10)), "");

    far->unplug();
    StreamModule* top = stream.head()->top;
    ASSERT_EQ(top->block(top, 1), 1);
    auto start = Steady::now();
    std::int32_t r = 0;
    for (int i = 0; i < 5 && r >= 0; ++i) // the window is three frames
        r = stream.write(up[i].data(), static_cast<std::int32_t>(up[i].size()));
    EXPECT_EQ(r, -1);
    EXPECT_EQ(provider.drain(), -1);
    EXPECT_EQ(stream.nread(), -1);
    EXPECT_LT(Steady::now() - start, std::chrono::seconds(5));
    top->block(top, 0);

    {
        SimClock clock(5000, platform::timeNow());
        EXPECT_NE(stream.disconnect(), 0);
    }
    EXPECT_EQ(stream.close(), 0);
    provider.stop(&stream);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(HostLines, BackEndEndToEnd,
                         ::testing::Values(Case{"Pty", BackEnd::Pty, false},
                                           Case{"PtyAttachedAfterTheDialBegan", BackEnd::Pty, true},
                                           Case{"TtyDevice", BackEnd::Tty, false}),
                         caseName);
INSTANTIATE_TEST_SUITE_P(HostLines, BackEndGoingAway,
                         ::testing::Values(Case{"Pty", BackEnd::Pty, false},
                                           Case{"TtyDevice", BackEnd::Tty, false}),
                         caseName);

} // namespace
