// The serial stack provider: building, configuring, suspending, draining and removing the
// serial line, the dialler and the data link from the shell's link settings.

#include "comms/SerialStackProvider.h"
#include "CommsTestSupport.h"
#include "comms/DialModule.h"
#include "comms/Kq417dl.h"
#include "comms/LinkModule.h"
#include "comms/SerialModule.h"
#include "comms/StreamHandle.h"
#include "platform/serial/ScriptedModem.h"
#include "support/DialSettings.h"
#include "support/LinkBytes.h"
#include "support/LinkPeer.h"
#include "support/SimClock.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Shared by the tests in this file, so the fixture sets it back to zero before each one.
int idleCalls = 0;
int countingIdle() {
    ++idleCalls;
    return 0;
}

const String command("tcp 127.0.0.1 7018");

// The modules of a stream from the top, the head module last.
std::vector<StreamModule*> modules(const StreamHandle& h) {
    // Follows the below pointers from the top module down; a stream with nothing pushed therefore
    // gives a list of one, the head module.
    std::vector<StreamModule*> out;
    for (StreamModule* m = h.head()->top; m; m = m->below)
        out.push_back(m);
    return out;
}

class Provider : public ::testing::Test, public SerialTest {
protected:
    void SetUp() override { idleCalls = 0; }
};

TEST_F(Provider, StartStacksTheLinkOnTheDiallerOnTheSerialLine) {
    SerialStackProvider p(dialSettings(), &countingIdle, command);
    StreamHandle h;
    SerialModule* cell = nullptr;
    ASSERT_EQ(p.start(&h, &cell), nullptr);
    std::vector<StreamModule*> m = modules(h);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0], p.linkModule()->module());
    EXPECT_EQ(m[1], p.dialModule()->module());
    EXPECT_EQ(m[2], p.serialModule()->module());
    EXPECT_EQ(m[3]->below, nullptr); // the head module
    // The start also hands out the serial module itself, which lets a caller write to the line
    // past the dialler and the link.
    EXPECT_EQ(cell, p.serialModule());

    MserialPriv* serial = ms_priv(p.serialModule()->module());
    EXPECT_EQ(serial->port, 0);
    EXPECT_EQ(serial->speed, 38400);
    EXPECT_EQ(serial->timeout, 10);
    // This number comes from the "-cvec 96" arguments in dialSettings, not from a field of its
    // own.
    EXPECT_EQ(serial->cvec, 96);
    EXPECT_EQ(serial->idle, &countingIdle);
    MdialPriv* dial = md_priv(p.dialModule()->module());
    EXPECT_STREQ(dial->init, "ATZ");
    EXPECT_STREQ(dial->number, "5551234");
    EXPECT_STREQ(dial->prefix, "atdt");
    EXPECT_STREQ(dial->prompt, "ascend%");
    // The terminal command is the third constructor argument and not part of the link settings.
    EXPECT_STREQ(dial->command, "tcp 127.0.0.1 7018");
    EXPECT_STREQ(dial->reply, "");

    // A second start is refused with a message, and the running stack stays as it was until stop
    // removes its three modules and leaves the head.
    EXPECT_STREQ(p.start(&h, &cell), "Already started");
    p.stop(&h);
    EXPECT_EQ(modules(h).size(), 1u);
    EXPECT_EQ(p.linkModule(), nullptr);
    EXPECT_EQ(p.serialModule(), nullptr);
}

TEST_F(Provider, APortAboveFourFailsTheStartAndLeavesNothingOnTheStream) {
    SerialStackProvider p(dialSettings(5), nullptr, command);
    StreamHandle h;
    SerialModule* cell = nullptr;
    // Port indexes count from zero, so 5 means COM6. The error text comes back as the result, the
    // cell stays null and the stream is back to its head module.
    EXPECT_STREQ(p.start(&h, &cell), "Serial configuration failed");
    EXPECT_EQ(cell, nullptr);
    EXPECT_EQ(modules(h).size(), 1u);
    EXPECT_EQ(p.serialModule(), nullptr);
    // A missing port setting comes as COM 0, port index 65535.
    SerialStackProvider none(dialSettings(0xFFFF), nullptr, command);
    EXPECT_STREQ(none.start(&h, &cell), "Serial configuration failed");
    EXPECT_EQ(modules(h).size(), 1u);
}

// The start accepts index 4 and the refusal comes later, as -1 from the open. The modules are on
// the stream by then, so stop is still needed after the failed open.
TEST_F(Provider, PortFourIsTakenHereAndRefusedWhenTheStreamOpens) {
    SerialStackProvider p(dialSettings(4), nullptr, command);
    StreamHandle h;
    SerialModule* cell = nullptr;
    ASSERT_EQ(p.start(&h, &cell), nullptr);
    EXPECT_EQ(h.open(), -1);
    p.stop(&h);
}

TEST_F(Provider, Com2TakesItsDefaultBaseAndInterruptLine) {
    // Index 1 is COM2, and its line is attached before the stream opens. The start below also
    // shows that a caller who does not want the serial module may pass null for the cell.
    platform::attachLine(1, std::make_shared<platform::MemoryLine>());
    SerialStackProvider p(dialSettings(1), nullptr, command);
    StreamHandle h;
    ASSERT_EQ(p.start(&h, nullptr), nullptr);
    ASSERT_EQ(h.open(), 0);
    const UartPort& port = pserial_state().irq.ports[1];
    // 0x2F8 with interrupt 3 is the usual PC assignment for COM2. The settings name neither, so
    // both come from the port index.
    EXPECT_EQ(port.base, 0x2F8);
    EXPECT_EQ(port.irq, 3);
    EXPECT_TRUE(port.flags & PORT_RUNNING);
    h.close();
    p.stop(&h);
}

// Before a start there is no link to act on, so three of the calls fail with -1. Suspend answers 0
// instead: with no port held there is nothing to release, and that counts as success.
TEST_F(Provider, LinkOperationsNeedAStartedStack) {
    SerialStackProvider p(dialSettings(), nullptr, command);
    EXPECT_EQ(p.online(), -1);
    EXPECT_EQ(p.drain(), -1);
    EXPECT_EQ(p.resume(), -1);
    EXPECT_EQ(p.suspend(), 0);
}

TEST_F(Provider, OnlineNumbersTheLinkFromZeroAgain) {
    SerialStackProvider p(dialSettings(), nullptr, command);
    StreamHandle h;
    ASSERT_EQ(p.start(&h, nullptr), nullptr);
    ASSERT_EQ(h.open(), 0);
    h.write("one", 3);
    h.write("two", 3);
    DataLinkCore* core = dl_core(p.linkModule()->module());
    // The two writes took sequence numbers 0 and 1, so the next to send is 2. Online then puts
    // both the sending and the expected number back to 0.
    EXPECT_EQ(core->sendSequence(), 2);
    EXPECT_EQ(p.online(), 0);
    EXPECT_EQ(core->sendSequence(), 0);
    EXPECT_EQ(core->expected(), 0);
    h.close();
    p.stop(&h);
}

TEST_F(Provider, SuspendReleasesThePortWithTheCallUpAndResumeTakesItBack) {
    SerialStackProvider p(dialSettings(), nullptr, command);
    StreamHandle h;
    ASSERT_EQ(p.start(&h, nullptr), nullptr);
    ASSERT_EQ(h.open(), 0);
    EXPECT_EQ(p.suspend(), 0);
    // The port stops running but DTR and RTS stay raised, because a modem commonly takes a dropped
    // DTR as an order to hang up. DTR falls only at the close further down.
    EXPECT_FALSE(pserial_state().irq.ports[0].flags & PORT_RUNNING);
    EXPECT_TRUE(line->dtr());
    EXPECT_TRUE(line->rts());
    EXPECT_EQ(p.resume(), 0);
    EXPECT_TRUE(pserial_state().irq.ports[0].flags & PORT_RUNNING);
    h.close();
    EXPECT_FALSE(line->dtr());
    p.stop(&h);
}

TEST_F(Provider, DestroyingAStartedProviderTakesItsModulesOffTheStream) {
    // The stream is declared before the provider and outlives it, since the provider's destructor
    // still has to take its modules off. No stop is called here.
    StreamHandle h;
    auto p = std::make_unique<SerialStackProvider>(dialSettings(), nullptr, command);
    ASSERT_EQ(p->start(&h, nullptr), nullptr);
    p.reset();
    EXPECT_EQ(modules(h).size(), 1u);
}

// A whole connection as CommStack runs it, against a scripted modem and terminal server, with
// the far end of the data link played by the test.
TEST_F(Provider, DialLinkDrainAndHangUp) {
    SimClock clock(200);
    auto modem = std::make_shared<platform::ScriptedModem>();
    // Puts the scripted modem on port 0, the port dialSettings picks by default, before the open
    // and the dial use it.
    platform::attachLine(0, modem);
    // The expected strings follow from the settings: the init string, then prefix and number
    // joined as atdt5551234. The answer to the dial already carries the "ascend% " prompt, which
    // the dialler looks for before it types the tcp command.
    modem->on("ATZ\r", "\r\nOK\r\n")
        .on("at\r", "\r\nOK\r\n")
        .on("atdt5551234\r", "\r\nCONNECT 38400\r\nascend% ", 1)
        .on("tcp 127.0.0.1 7018\r", "");
    SerialStackProvider p(dialSettings(), &countingIdle, command);
    StreamHandle h;
    SerialModule* cell = nullptr;
    ASSERT_EQ(p.start(&h, &cell), nullptr);
    ASSERT_EQ(h.open(), 0);
    ASSERT_EQ(h.connect(), 0);
    EXPECT_GT(idleCalls, 0);
    // Throws away what was sent while dialling, so that the next takeSent holds link bytes alone.
    modem->takeSent();

    ASSERT_EQ(h.write("envelope", 8), 8);
    // The write has returned already; these ticks give the line time to carry the frame out.
    for (int i = 0; i < 200; ++i)
        platform::machineTick();
    EXPECT_EQ(hex(modem->takeSent()), hex(LinkPeer::encode(0, "envelope")));
    // The peer acknowledges frame 0 and sends its own frame 0 in the same delivery, as each
    // direction numbers its frames separately.
    modem->feed(ackOf(0) + LinkPeer::encode(0, "answer"));
    char buf[16];
    // Runs the machine until the whole six-byte payload can be read. There is no limit on the
    // ticks, so a lost frame would show as a hang and not as a failed check.
    while (h.nread() < 6)
        platform::machineTick();
    EXPECT_EQ(h.read(buf, sizeof buf), 6);
    EXPECT_EQ(std::string(buf, 6), "answer");
    EXPECT_EQ(p.drain(), 0);
    // The one thing still owed to the peer was the acknowledgement of its frame 0. After the drain
    // nothing else has gone out.
    EXPECT_EQ(hex(modem->takeSent()), hex(ackOf(0)));

    // The filler after a game goes straight onto the line, outside the link.
    std::string filler(256, 'W');
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cell->write(filler.data(), 256), 256);
    for (int i = 0; i < 2000; ++i)
        platform::machineTick();
    // Four writes of 256 make 1024 bytes, and they arrive bare, with no framing or escaping around
    // them.
    EXPECT_EQ(modem->takeSent(), std::string(1024, 'W'));

    // The hang-up answers are added here, once the link traffic is over. The disconnect sends the
    // escape and then ATH, as the next check of the sent bytes shows.
    modem->on("+++", "\r\nOK\r\n").on("ATH\r", "\r\nOK\r\n", 0);
    EXPECT_EQ(h.disconnect(), 0);
    EXPECT_EQ(modem->takeSent(), "+++ATH\r");
    EXPECT_EQ(h.close(), 0);
    p.stop(&h);
    EXPECT_EQ(modules(h).size(), 1u);
}

} // namespace
