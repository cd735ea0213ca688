// The client's whole stack end to end: the provider dials the virtual modem, reaches the
// terminal server's prompt, has it open a TCP connection to a local server that speaks the data
// link, and message envelopes travel both ways through the connection router; then the drain,
// the hang-up, the close and the stop.

#include "CommsTestSupport.h"
#include "comms/Kq417dl.h"
#include "comms/SerialStackProvider.h"
#include "comms/StreamHandle.h"
#include "framework/Messages.h"
#include "platform/serial/VirtualModem.h"
#include "support/DialSettings.h"
#include "support/LinkServer.h"
#include "support/RouterTraffic.h"
#include "support/SimClock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

std::int64_t modemMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch())
        .count();
}

TEST(DialUpEndToEnd, EnvelopesBothWaysOverTheVirtualModem) {
    SerialTest machine;
    platform::attachLine(0, nullptr); // the virtual modem, the default line
    ::unsetenv("PARLOMEX_COM1");

    const std::vector<std::string> up = recordsUp(), down = recordsDown();
    LinkServer server(envelopesOf<P2A>(down));

    String command("tcp 127.0.0.1 ");
    command.append(std::to_string(server.port()).c_str());
    SerialStackProvider provider(dialSettings(), nullptr, command);

    StreamHandle stream;
    SerialModule* lineHolder = nullptr;
    ASSERT_EQ(provider.start(&stream, &lineHolder), nullptr);
    ASSERT_EQ(stream.open(), 0);
    ASSERT_EQ(stream.connect(), 0);
    auto* modem = dynamic_cast<platform::VirtualModem*>(platform::lineOfCom(0).get());
    ASSERT_NE(modem, nullptr);
    EXPECT_TRUE(modem->callUp());

    RouterClient client(stream);
    EXPECT_EQ(
        client.exchange(
            up, down.size(), [&server] { return server.delivered(); }, std::chrono::seconds(20)),
        "");
    EXPECT_EQ(client.received().size(), down.size());
    EXPECT_TRUE(client.received() == down);
    ASSERT_NO_FATAL_FAILURE(expectEnvelopesOfUp(server.received(), up));

    // No stall: the link never had to ask for an overdue acknowledgement.
    EXPECT_EQ(dl_core(stream.head()->top)->counters().timerExpiries, 0);
    EXPECT_EQ(provider.drain(), 0);

    // The hang-up's guard times, on a clock that runs at every read and goes on from the
    // modem's own.
    SimClock clock(1000);
    platform::setIdleBackoff(false);
    std::int64_t base = modemMs() + 10;
    modem->setClock([&clock, base] { return base + clock.ms(); });
    EXPECT_EQ(stream.disconnect(), 0);
    EXPECT_FALSE(modem->callUp());
    EXPECT_EQ(stream.close(), 0);
    provider.stop(&stream);
    platform::setIdleBackoff(true);
    auto waitClose = Steady::now() + std::chrono::seconds(5);
    while (!server.closed() && Steady::now() < waitClose)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(server.closed());
}

} // namespace
