/*
 * Drives the serial stream module from both ends: through a StreamHandle above it and through a
 * memory line that plays the far end of COM1. A byte fed to the line goes into the driver's
 * receive ring at platform::machineTick() and into the module's rxq at a poll, so a test picks how
 * far data has come before it looks. The order of set-up is push (in SetUp), configure(), then
 * open(). The idle hook is a plain function, so what it counts and controls lives in file
 * variables that SetUp resets.
 */
#include "comms/Mserial.h"
#include "CommsTestSupport.h"
#include "comms/SerialModule.h"
#include "comms/StreamHandle.h"
#include "platform/core/Clock.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// args includes the program name as its first element, as in argv. An expected 0 stands both for
// no option and for a value that is no number.
struct CvecCase {
    std::vector<const char*> args;
    int expected;
};

// A later complete pair replaces an earlier one, but a final -cvec with no value leaves the
// earlier result: "-cvec 96 -cvec" gives 96. The number may have a sign and trailing text, not a
// leading blank, and one too large for 32 bits is held at 0x7FFFFFFF.
TEST(MserialCvec, FindsTheLastDriverNumber) {
    const CvecCase cases[] = {
        {{"client"}, 0},
        {{"client", "-cvec", "96"}, 96},
        {{"client", "-cvec", "96", "-p", "2", "-cvec", "97"}, 97},
        {{"client", "-p", "1", "-cvec"}, 0}, // last argument: nothing follows
        {{"client", "-cvec", "96", "-cvec"}, 96},
        {{"client", "-cvec", "x"}, 0},
        {{"client", "-cvec", "+42abc"}, 42},
        {{"client", "-cvec", "-7"}, -7},
        {{"client", "-cvec", " 5"}, 0},
        {{"-cvec", "96"}, 0}, // the program name is never an option
        {{"client", "-CVEC", "96"}, 0},
        {{"client", "-cvec", "99999999999999"}, 0x7FFFFFFF},
    };
    for (const CvecCase& c : cases)
        EXPECT_EQ(ms_cvec(static_cast<int>(c.args.size()), c.args.data()), c.expected)
            << c.args.size() << " args";
}

int idleCalls = 0;
// The number of calls let through before the hook aborts: 0 aborts on the first call, 2 on the
// third.
int idleAbortAfter = -1; // -1 never
platform::FakeClock* idleClock = nullptr;

// Moves the fake time by one per call, so a timeout is measured in turns of the wait loop instead
// of real seconds. A nonzero result asks the caller to give up.
int testIdle() {
    ++idleCalls;
    if (idleClock) idleClock->advance(1);
    return idleAbortAfter >= 0 && idleCalls > idleAbortAfter;
}

// A stream with the serial module on a memory line behind COM1.
class Mserial : public ::testing::Test, public SerialTest {
protected:
    void SetUp() override {
        idleCalls = 0;
        idleAbortAfter = -1;
        idleClock = nullptr;
        stream.push(serial);
    }
    void TearDown() override {
        // The clock is a local of the test body and is gone by now, so the pointer is cleared
        // before pop() can run anything that might use it.
        idleClock = nullptr;
        if (serial.stream()) stream.pop();
    }
    // The two zeros ask for the port's default interrupt line and base address. Without -cvec the
    // driver number stays 0, which makes a later open() fail.
    int configure(std::uint16_t port = 0, bool withCvec = true, std::int32_t speed = 9600,
                  IdleHook idle = &testIdle) {
        static const char* withArgs[] = {"client", "-cvec", "96"};
        static const char* without[] = {"client"};
        return withCvec ? serial.configure(port, 0, 0, speed, 10, idle, 3, withArgs)
                        : serial.configure(port, 0, 0, speed, 10, idle, 1, without);
    }
    StreamModule* m() { return serial.module(); }
    MserialPriv* priv() { return ms_priv(m()); }

    StreamHandle stream;
    SerialModule serial;
};

TEST_F(Mserial, OpenStartsThePortAndCloseDropsDtr) {
    ASSERT_EQ(configure(), 0);
    EXPECT_EQ(priv()->cvec, 96);
    ASSERT_EQ(stream.open(), 0);
    EXPECT_EQ(stream.handle(), -1);
    EXPECT_TRUE(pserial_state().irq.ports[0].flags & PORT_RUNNING);
    // Opening port 0 leaves all four ports set in the resident driver, not just the one in use.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(platform::residentSerialDriver().port(i).set) << i;
    EXPECT_TRUE(line->dtr());
    EXPECT_EQ(stream.open(), -1); // already open
    EXPECT_EQ(stream.close(), 0);
    EXPECT_FALSE(line->dtr());
    EXPECT_EQ(stream.close(), -1);
}

TEST_F(Mserial, OpenReportsAPortThatCannotStart) {
    ASSERT_EQ(configure(0, false), 0);
    EXPECT_EQ(stream.open(), -1);
    EXPECT_EQ(priv()->flags & 1, 0);
    EXPECT_EQ(stream.nread(), -1); // reads as a dropped line
    // eof() tells two states apart: -1 for a module that is not open, 1 for an open one whose line
    // has dropped.
    EXPECT_EQ(m()->eof(m()), -1);
    // Once a driver number is configured, the same module opens.
    ASSERT_EQ(configure(), 0);
    EXPECT_EQ(stream.open(), 0);
}

TEST_F(Mserial, NonDefaultLineAndBaseReachTheDriver) {
    static const char* args[] = {"client", "-cvec", "96"};
    ASSERT_EQ(serial.configure(1, 5, 0x2F8, 9600, 10, nullptr, 3, args), 0);
    platform::installUart(1, 0x2F8, 5); // the card's jumper set to match
    auto com2 = std::make_shared<platform::MemoryLine>();
    platform::attachLine(1, com2);
    ASSERT_EQ(stream.open(), 0);
    EXPECT_EQ(pserial_state().irq.ports[1].irq, 5);
    EXPECT_EQ(platform::residentSerialDriver().port(1).irq, 5);
    EXPECT_NE(platform::getVector(13), nullptr);
    com2->feed("irq5");
    char buf[8] = {};
    platform::machineTick();
    stream.poll();
    EXPECT_EQ(stream.read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "irq5");
}

// A module that is on no stream has nothing to suspend, which counts as success, while configure,
// resume and write fail.
TEST_F(Mserial, ConfigureNeedsTheModuleOnTheStreamAndAPortUpToFour) {
    SerialModule loose;
    EXPECT_EQ(loose.configure(0, 0, 0, 9600, 10, nullptr, 0, nullptr), -1);
    EXPECT_EQ(loose.suspend(), 0);
    EXPECT_EQ(loose.resume(), -1);
    EXPECT_EQ(loose.write("x", 1), -1);
    EXPECT_EQ(configure(5), -1);
    // 65534 is -2 in the unsigned 16-bit port argument; it must fail the same upper limit as 5.
    EXPECT_EQ(configure(65534), -1);
    EXPECT_EQ(configure(4), 0); // accepted here, refused by the driver at open
    EXPECT_EQ(stream.open(), -1);
}

TEST_F(Mserial, ReadTakesQueuedBytesThenTheRing) {
    ASSERT_EQ(configure(), 0);
    ASSERT_EQ(stream.open(), 0);
    line->feed("abcd");
    platform::machineTick();
    stream.poll(); // 4 queued
    line->feed("efghijklmnopqrstuvwx");
    platform::machineTick(); // 20 more in the receive ring
    char buf[10];
    // The queue holds 4 of the 10 bytes wanted, so the read polls and brings in the whole ring: 4
    // + 20 - 10 leaves 14 in rxq.
    EXPECT_EQ(stream.read(buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), "abcdefghij");
    EXPECT_EQ(priv()->rxq->cc, 14);
    EXPECT_EQ(stream.nread(), 14);
}

TEST_F(Mserial, NonBlockingReadOfAnEmptyQueueReturnsAtOnce) {
    ASSERT_EQ(configure(), 0);
    ASSERT_EQ(stream.open(), 0);
    line->feed("later");
    platform::machineTick(); // in the ring, not yet queued
    char buf[8];
    // An empty queue ends a non-blocking read before any poll. The nread() that follows does poll,
    // and so the second read finds the 5 bytes.
    EXPECT_EQ(stream.read(buf, 8), 0);
    EXPECT_EQ(stream.nread(), 5);
    EXPECT_EQ(stream.read(buf, 8), 5);
}

TEST_F(Mserial, BlockingReadWaitsForDataOrADrop) {
    ASSERT_EQ(configure(), 0);
    ASSERT_EQ(stream.open(), 0);
    EXPECT_EQ(m()->block(m(), 1), 1);
    EXPECT_EQ(priv()->blocking, 1);
    line->feed("xy");
    char buf[4];
    // No tick was run after the feed, so the read itself must wait until the bytes come through.
    // It returns the 2 it got without filling the 4 asked for.
    EXPECT_EQ(stream.read(buf, 4), 2);
    line->setDcd(false);
    EXPECT_EQ(stream.read(buf, 4), 0);
    EXPECT_EQ(m()->block(m(), 0), 0);
}

TEST_F(Mserial, NreadTellsBytesThenADroppedLine) {
    ASSERT_EQ(configure(), 0);
    ASSERT_EQ(stream.open(), 0);
    EXPECT_EQ(stream.nread(), 0);
    line->feed("zz");
    platform::machineTick();
    line->setDcd(false);
    // Queued bytes outrank the drop: -1 appears once they have been read, or the end of the data
    // would be lost.
    EXPECT_EQ(stream.nread(), 2); // what arrived before the drop is still read
    char buf[2];
    stream.read(buf, 2);
    EXPECT_EQ(stream.nread(), -1);
    EXPECT_EQ(m()->eof(m()), 1);
}

TEST_F(Mserial, WaitZeroWithAnAbortingIdleHookReturnsWithoutPolling) {
    ASSERT_EQ(configure(), 0);
    ASSERT_EQ(stream.open(), 0);
    idleAbortAfter = 0;
    line->feed("data");
    platform::machineTick();
    // The hook runs before the poll, so an abort on the first turn leaves the 4 bytes in the ring.
    EXPECT_EQ(stream.wait(0), -1);
    EXPECT_EQ(idleCalls, 1);
    EXPECT_EQ(priv()->rxq->cc, 0); // nothing was moved in
}

TEST_F(Mserial, WaitOnAQuietLineTimesOutCallingTheIdleHookEachTurn) {
    ASSERT_EQ(configure(), 0);
    ASSERT_EQ(stream.open(), 0);
    platform::FakeClock clock(2000);
    idleClock = &clock;
    // Time starts at 2000 and gains one per hook call, so the third turn reaches 2003 and ends the
    // wait.
    EXPECT_EQ(stream.wait(3), 0);
    EXPECT_EQ(clock.now() - 2000, 3);
    EXPECT_EQ(idleCalls, 3);
    idleCalls = 0;
    EXPECT_EQ(stream.wait(0), 0); // one turn: hook, poll, then the time is up
    EXPECT_EQ(idleCalls, 1);
}

TEST_F(Mserial, WaitReturnsForInputOrADrop) {
    ASSERT_EQ(configure(), 0);
    ASSERT_EQ(stream.open(), 0);
    platform::FakeClock clock;
    line->feed("!");
    // idleClock is null here, so the hook does not move the time and the wait has to end by input
    // or a drop.
    EXPECT_EQ(stream.wait(5), 1);
    EXPECT_EQ(stream.nread(), 1);
    char b;
    // The byte must be taken out first, or the next wait would return for it and not for the drop.
    stream.read(&b, 1);
    line->setDcd(false);
    EXPECT_EQ(stream.wait(5), 1);
    EXPECT_EQ(stream.wait(-1), 1); // untimed, and the drop is still seen
}

TEST_F(Mserial, WriteGoesToTheLineAndTxroomShowsTheRing) {
    ASSERT_EQ(configure(), 0);
    ASSERT_EQ(stream.open(), 0);
    EXPECT_EQ(stream.write("atdt123\r", 8), 8);
    platform::machineTick();
    EXPECT_EQ(line->takeSent(), "atdt123\r");
    // The tick has emptied the ring, so the room is its full size. The 4 x 256 = 1024 bytes below
    // therefore fit with no tick between them.
    EXPECT_EQ(m()->txroom(m()), 4096);
    EXPECT_TRUE(trace.contains(": send(8 bytes)\n"));
    std::string filler(256, 'W');
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(serial.write(filler.data(), 256), 256);
    platform::machineTick();
    EXPECT_EQ(line->takeSent(), std::string(1024, 'W'));
}

TEST_F(Mserial, ReadqHandsEverythingToTheCallersQueue) {
    ASSERT_EQ(configure(), 0);
    ASSERT_EQ(stream.open(), 0);
    line->feed("frame bytes");
    platform::machineTick();
    CLIST* target = qcreate(stream.head()->pool);
    // A byte already in the target shows that readq appends: 1 + 11 gives the 12 read back, with
    // ">" still in front.
    qwrite(target, ">", 1);
    EXPECT_EQ(m()->readq(m(), target), 0);
    char buf[16];
    EXPECT_EQ(qread(target, buf, 16), 12);
    EXPECT_EQ(std::string(buf, 12), ">frame bytes");
    qfree(target);
}

TEST_F(Mserial, SuspendAndResumeKeepTheCallUp) {
    ASSERT_EQ(configure(0, true, 19200), 0);
    ASSERT_EQ(stream.open(), 0);
    EXPECT_EQ(serial.suspend(), 0);
    // DTR must stay up across a suspend, since a modem may hang up when it falls; close() does
    // drop it.
    EXPECT_TRUE(line->dtr());
    EXPECT_FALSE(pserial_state().irq.ports[0].flags & PORT_RUNNING);
    EXPECT_EQ(serial.resume(), 0);
    EXPECT_TRUE(pserial_state().irq.ports[0].flags & PORT_RUNNING);
    // 115200 / 19200 = 6: resume programs the configured speed again, not the 9600 default, which
    // would give 12.
    EXPECT_EQ(platform::uartOfCom(0)->divisor(), 6);
    line->feed("back");
    EXPECT_EQ(stream.wait(1), 1);
}

TEST_F(Mserial, SmallSlotsAnswerAsTheyShould) {
    EXPECT_EQ(m()->dgram(m(), 5), 1);
    EXPECT_EQ(m()->dgram(m(), 0), 0);
    EXPECT_EQ(m()->listen(m(), 3), 0);
    EXPECT_EQ(m()->connect(m()), 0);
    EXPECT_EQ(m()->disconnect(m()), 0);
    EXPECT_EQ(m()->prod(m()), 0);
    EXPECT_EQ(m()->reserved(m()), 0);
    EXPECT_EQ(m()->magic, STREAM_MODULE_MAGIC);
    IoPiece piece{"x", 1};
    EXPECT_THROW(m()->writev(m(), &piece, 1), Panic); // the head module has none
}

// All or nothing: "ab" queued and "cdef" in the ring satisfy a request for 6, while "xy" against 3
// returns 0 and copies nothing. The poll still moves "xy" into rxq, hence 2 left.
TEST_F(Mserial, ReadallReadsOnlyWhenEnoughIsQueued) {
    struct Case {
        const char* queued; // already in rxq
        const char* inRing; // still in the driver's ring: the poll counts it
        std::int32_t n;
        std::int32_t result;
        const char* got;
        std::int32_t left;
    };
    const Case cases[] = {
        {"abcd", "", 4, 4, "abcd", 0},     {"abcd", "", 5, 0, "", 4},
        {"ab", "cdef", 6, 6, "abcdef", 0}, {"ab", "cdef", 3, 3, "abc", 3},
        {"", "xy", 3, 0, "", 2},           {"", "", 0, 0, "", 0},
    };
    ASSERT_EQ(configure(), 0);
    ASSERT_EQ(stream.open(), 0);
    for (const Case& c : cases) {
        line->feed(c.queued);
        platform::machineTick();
        stream.poll();
        line->feed(c.inRing);
        platform::machineTick();
        // Zeroed so that a refused read compares as "" and a successful one ends in a terminator.
        char buf[16] = {};
        EXPECT_EQ(ms_readall(m(), buf, c.n), c.result) << c.queued << "+" << c.inRing;
        EXPECT_STREQ(buf, c.got);
        EXPECT_EQ(priv()->rxq->cc, c.left) << c.queued << "+" << c.inRing;
        // Bytes left by this case would count towards the next one's total.
        qflush(priv()->rxq);
    }
}

TEST(MserialBadop, ReportsTheOperationAndTheModuleThroughThePanicHook) {
    // The trap must exist before ms_badop runs, so that the panic comes back as text to compare.
    PanicTrap trap;
    EXPECT_EQ(panicText([] { ms_badop("listen"); }), "bad `listen' function in module `mserial'\n");
}

} // namespace
