/*
 * Tests the ser_* port calls down to the register writes they cause, on a simulated UART,
 * interrupt controller and resident driver. start() configures the ports and calls ser_init, which
 * programs the chip and hooks the interrupt; from then on machineTick() lets the interrupt handler
 * move bytes between the line and the two rings. The driver's state is global and read through
 * pserial_state(), so a running port has to be stopped or reset before it can be started again. A
 * call that needs a running port gives -1 without one.
 */
#include "CommsTestSupport.h"
#include "platform/core/Clock.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::PortAccess;
using platform::UartKind;

// Owns the pool and the queue that ser_readq fills; the line and the trace come from SerialTest.
class Pserial : public ::testing::Test, public SerialTest {
protected:
    void SetUp() override {
        pool = qpool_create();
        rxq = qcreate(pool);
    }
    void TearDown() override {
        // Contents go first, then the queue, then the pool it was created from.
        qflush(rxq);
        qfree(rxq);
        qpool_free(pool);
        // One test installs a clock that refers to its own local variable, so the source must be
        // taken out before another test asks for the time.
        platform::setClockSource({});
    }

    // The ports must be set up first because ser_init refuses one that was never configured. The
    // result is that of ser_init: 0 or -1. The timeout is in seconds and limits how long a
    // blocking write waits for room.
    int start(int port = 0, std::int32_t speed = 9600, int timeout = 10) {
        setUpPorts();
        return ser_init(port, speed, timeout);
    }
    const UartPort& entry(int port = 0) const { return pserial_state().irq.ports[port]; }

    // Everything received so far, through interrupts and the receive ring.
    std::string receive(int port = 0) {
        // The tick has to come first, since it is what brings bytes from the line into the ring.
        // Input longer than the ring needs several calls, as a full ring stops reception until it
        // is drained.
        platform::machineTick();
        ser_readq(port, rxq);
        std::string out(static_cast<std::size_t>(rxq->cc), '\0');
        qread(rxq, out.data(), rxq->cc);
        return out;
    }

    // Reads are dropped and the order of the writes is kept, which the comparisons with a whole
    // expected sequence depend on.
    static std::vector<PortAccess> writesOnly(const std::vector<PortAccess>& all) {
        std::vector<PortAccess> out;
        for (const PortAccess& a : all)
            if (a.write) out.push_back(a);
        return out;
    }

    QPOOL* pool = nullptr;
    CLIST* rxq = nullptr;
};

TEST_F(Pserial, SetportFillsDefaultsAndRefusesBadValues) {
    struct Case {
        int port, com, irq, base;
        int result;
        int wantBase, wantIrq;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0x3F8, 4}, {1, 1, 0, 0, 0, 0x2F8, 3}, {2, 2, 0, 0, 0, 0x3E8, 4},
        {3, 3, 0, 0, 0, 0x2E8, 3}, {1, 1, 5, 0, 0, 0x2F8, 5}, {0, 2, 0, 0x2A0, 0, 0x2A0, 4},
        {0, 0, 7, 0, 0, 0x3F8, 7}, {0, 0, 8, 0, 1, 0, 0}, // only the master's lines
        {0, 0, 15, 0, 1, 0, 0},    {0, 0, -1, 0, 1, 0, 0},    {0, 4, 0, 0, 1, 0, 0},
        {4, 0, 0, 0, 1, 0, 0},
    };
    ser_setpmint(cvec);
    for (const Case& c : cases) {
        // Clears the table so that a row cannot pass on settings left by the row before it; the
        // interrupt number is then set again.
        pserial_reset();
        ser_setpmint(cvec);
        EXPECT_EQ(ser_setport(c.port, c.com, c.irq, c.base), c.result)
            << c.port << " " << c.com << " " << c.irq;
        if (c.result != 0) continue;
        EXPECT_EQ(entry(c.port).base, c.wantBase);
        EXPECT_EQ(entry(c.port).irq, c.wantIrq);
        EXPECT_TRUE(entry(c.port).flags & PORT_CONFIGURED);
        const auto& rm = platform::residentSerialDriver().port(c.port);
        // The resident driver is given the arguments as passed, with 0 still meaning default, and
        // it keeps the low byte of the base: 0x2A0 is stored as 0xA0.
        EXPECT_EQ(rm.com, c.com);
        EXPECT_EQ(rm.irq, c.irq);
        EXPECT_EQ(rm.baseLow, c.base & 0xFF);
    }
}

TEST_F(Pserial, WithoutTheResidentDriverNothingStarts) {
    EXPECT_EQ(ser_setport(0, 0, 0, 0), 1); // configured locally, but no driver to tell
    // ser_setpmint is not called in this test, so the interrupt number is still 0 and there is no
    // driver to reach.
    EXPECT_EQ(ser_init(0, 9600, 10), -1);
    EXPECT_EQ(ser_stop(0), -1);
    EXPECT_EQ(ser_suspend(0), -1);
    char b = 'x';
    EXPECT_EQ(ser_write(0, &b, 1), -1);
    EXPECT_EQ(ser_readq(0, rxq), -1);
    EXPECT_EQ(ser_linedrop(0), -1);
    EXPECT_EQ(ser_txspace(0), -1);
    EXPECT_EQ(ser_block(0, 1), -1);
    EXPECT_TRUE(trace.contains("ser_init: pmint=0\n"));
}

TEST_F(Pserial, SpeedProgramsTheDivisor) {
    // The divisor is 115200 / speed, so 9600 gives 12. 300 gives 384, which is 0x180 and needs the
    // high divisor byte as well.
    const std::pair<std::int32_t, int> table[] = {{9600, 12}, {38400, 3}, {115200, 1}, {57600, 2},
                                                  {19200, 6}, {2400, 48}, {300, 384}};
    for (auto [speed, divisor] : table) {
        ASSERT_EQ(start(0, speed), 0) << speed;
        platform::Uart* u = platform::uartOfCom(0);
        EXPECT_EQ(u->divisor(), divisor) << speed;
        // 0x03 is 8 data bits, no parity and one stop bit. It also shows that bit 7, which maps
        // the divisor over the data registers, is off again.
        EXPECT_EQ(u->lcr(), 0x03);
        EXPECT_EQ(line->rate(), 115200u / divisor);
        ASSERT_EQ(ser_stop(0), 0);
    }
}

TEST_F(Pserial, SpeedsWithoutAUsableDivisorAreRefused) {
    // 0 cannot be divided by, 230400 and 115201 both come out as divisor 0 in whole numbers, and
    // -9600 comes out negative.
    for (std::int32_t speed : {0, 230400, 115201, -9600}) {
        EXPECT_EQ(start(0, speed), -1) << speed;
        EXPECT_FALSE(entry().flags & PORT_RUNNING);
    }
}

TEST_F(Pserial, ProbeTellsTheKindAndOnlyTheFullFifoIsUsed) {
    const std::pair<UartKind, int> kinds[] = {{UartKind::Ins8250, 1},
                                              {UartKind::Ns16450, 2},
                                              {UartKind::Ns16550, 3},
                                              {UartKind::Ns16550A, 4}};
    for (auto [kind, expected] : kinds) {
        // Replaces the chip at COM1's address, so each round probes and starts a different kind on
        // the same port.
        platform::installUart(0, 0x3F8, 4, kind);
        EXPECT_EQ(ser_probe(0x3F8), expected);
        platform::recordPortAccesses(true);
        ASSERT_EQ(start(), 0);
        std::vector<PortAccess> w = writesOnly(platform::takePortAccesses());
        // 0x87 written to the FIFO control register turns the FIFOs on, clears both and sets the
        // receive trigger at 14 bytes. The probe writes 0x01 and 0x00 to the same register, so the
        // search has to be for this exact value.
        bool wroteFifo = std::find(w.begin(), w.end(), PortAccess{true, 0x3FA, 0x87}) != w.end();
        EXPECT_EQ(wroteFifo, expected == 4);
        EXPECT_EQ((entry().flags & PORT_FIFO) != 0, expected == 4);
        EXPECT_EQ(platform::uartOfCom(0)->fifoEnabled(), expected == 4);
        ASSERT_EQ(ser_stop(0), 0);
    }
    EXPECT_TRUE(trace.contains("Usable FIFO\n"));
}

TEST_F(Pserial, InitProgramsTheUartAndControllerInOrder) {
    setUpPorts();
    platform::recordPortAccesses(true);
    ASSERT_EQ(ser_init(0, 9600, 10), 0);
    std::vector<PortAccess> all = platform::takePortAccesses();
    std::vector<PortAccess> w = writesOnly(all);
    // Order matters around 0x3FB: while its bit 7 is set, 0x3F8 and 0x3F9 are the divisor (12 for
    // 9600), so the line format must be written before 0x3F9 means interrupt enable again. 0x0B
    // raises DTR, RTS and OUT2, the output that lets the UART's interrupt through on a PC. The
    // last write clears bit 4 of the controller's mask: 0xF8 becomes 0xE8.
    const std::vector<PortAccess> expected = {
        // probe
        {true, 0x3FC, 0x00},
        {true, 0x3FF, 0x55},
        {true, 0x3FF, 0xAA},
        {true, 0x3FF, 0x00},
        {true, 0x3FA, 0x01},
        {true, 0x3FA, 0x00},
        // divisor, line format, interrupts off
        {true, 0x3FB, 0x80},
        {true, 0x3F8, 12},
        {true, 0x3F9, 0},
        {true, 0x3FB, 0x03},
        {true, 0x3F9, 0x00},
        // FIFO, modem control, receive interrupt, unmask IRQ 4
        {true, 0x3FA, 0x87},
        {true, 0x3FC, 0x0B},
        {true, 0x3F9, 0x01},
        {true, 0x21, 0xE8}};
    EXPECT_EQ(w, expected);
    // LSR, RBR, IIR and MSR are read between IER = 0 and the FIFO set-up.
    auto at = [&](const PortAccess& a) {
        return std::find(all.begin(), all.end(), a) - all.begin();
    };
    auto ier0 = at({true, 0x3F9, 0x00});
    auto fifo = at({true, 0x3FA, 0x87});
    std::vector<std::uint16_t> reads;
    for (auto i = ier0 + 1; i < fifo; ++i)
        if (!all[static_cast<std::size_t>(i)].write)
            reads.push_back(all[static_cast<std::size_t>(i)].port);
    // Reading line status, data, interrupt identification and modem status clears what is still
    // pending in the chip, so that an old condition does not interrupt as soon as reception is
    // enabled.
    EXPECT_EQ(reads, (std::vector<std::uint16_t>{0x3FD, 0x3F8, 0x3FA, 0x3FE}));
    // IRQ 4 arrives on vector 8 + 4 = 12.
    EXPECT_NE(platform::getVector(12), nullptr);
    EXPECT_TRUE(line->dtr());
    EXPECT_TRUE(line->rts());
    EXPECT_EQ(platform::pic().imr() & 0x10, 0);
    EXPECT_EQ(entry().flags & (PORT_CONFIGURED | PORT_RUNNING | PORT_BLOCKING | PORT_FIFO),
              PORT_CONFIGURED | PORT_RUNNING | PORT_BLOCKING | PORT_FIFO);
    // Memory used during an interrupt must not be paged out, so it is locked while the port runs;
    // the count must be back at 0 after ser_stop.
    EXPECT_EQ(platform::dpmiLockedRegions(), 3);
    EXPECT_TRUE(platform::residentSerialDriver().port(0).installed);
}

TEST_F(Pserial, StopUndoesInitAndDropsTheModemLines) {
    platform::InterruptHandler before = [] {};
    // A known handler is put in place before the start, so that the test can tell whether stop
    // puts the old vector back.
    platform::setVector(12, before);
    ASSERT_EQ(start(), 0);
    platform::recordPortAccesses(true);
    ASSERT_EQ(ser_stop(0), 0);
    std::vector<PortAccess> w = writesOnly(platform::takePortAccesses());
    // Interrupts go off at the UART first. The 0 to modem control drops DTR and RTS, and setting
    // bit 4 of the mask again turns 0xE8 back into 0xF8.
    const std::vector<PortAccess> expected = {
        {true, 0x3F9, 0x00}, {true, 0x3FB, 0x03}, {true, 0x3FC, 0x00}, {true, 0x21, 0xF8}};
    EXPECT_EQ(w, expected);
    EXPECT_EQ(platform::getVector(12), before);
    EXPECT_FALSE(line->dtr());
    EXPECT_FALSE(entry().flags & PORT_RUNNING);
    EXPECT_EQ(platform::dpmiLockedRegions(), 0);
    EXPECT_FALSE(platform::residentSerialDriver().port(0).installed);
    EXPECT_TRUE(trace.contains("ser_stop rxcnt=0 txcnt=0 left=0 enabled=1\n"));
    EXPECT_EQ(ser_stop(0), -1); // not running any more
}

TEST_F(Pserial, SuspendReleasesThePortButKeepsDtrAndResumeStartsItAgain) {
    ASSERT_EQ(start(0, 38400, 7), 0);
    ASSERT_EQ(ser_suspend(0), 0);
    // Suspend differs from stop here: the interrupt is masked and the port counts as not running,
    // but DTR and RTS stay up so that the call survives.
    EXPECT_TRUE(line->dtr());
    EXPECT_TRUE(line->rts());
    EXPECT_FALSE(entry().flags & PORT_RUNNING);
    EXPECT_NE(platform::pic().imr() & 0x10, 0);
    line->feed("during the game");
    platform::machineTick();
    // Reading fails outright while suspended, even though the far end has sent something.
    EXPECT_EQ(ser_readq(0, rxq), -1);
    ASSERT_EQ(ser_resume(0, 38400, 7), 0);
    EXPECT_TRUE(entry().flags & PORT_RUNNING);
    EXPECT_EQ(platform::uartOfCom(0)->divisor(), 3);
    EXPECT_TRUE(trace.contains("ser_resume minor=0 speed=38400 time=7\n"));
    line->feed("after");
    // A search and not an equality, because bytes sent during the suspension may still come out
    // ahead of these.
    EXPECT_NE(receive().find("after"), std::string::npos);
}

TEST_F(Pserial, ReceivedBytesArriveThroughTheInterruptHandler) {
    ASSERT_EQ(start(), 0);
    line->feed("hello, world");
    EXPECT_EQ(receive(), "hello, world");
    const PserialState& s = pserial_state();
    EXPECT_GT(s.irq.icnt, 0);
    // rcnt counts bytes taken in by the interrupt side, rxcnt those handed on to the caller; after
    // a complete read both are 12.
    EXPECT_EQ(s.irq.rcnt, 12);
    EXPECT_EQ(s.rxcnt, 12);
    // An in-service bit left set would hold back later interrupts of the same or lower priority.
    EXPECT_EQ(platform::pic().isr(), 0); // every interrupt was acknowledged
}

TEST_F(Pserial, RingWrapsAndAFullRingIsDrainedAndReceptionResumes) {
    platform::residentSerialDriver().setRingSizes(64, 64);
    ASSERT_EQ(start(), 0);
    std::string data;
    for (int i = 0; i < 300; ++i)
        data.push_back(static_cast<char>(i * 13));
    line->feed(data);
    platform::machineTick();
    const SerialRing* rx = entry().rx;
    // With the ring full the two positions are equal, just as when it is empty, so count is what
    // tells the two apart.
    EXPECT_EQ(rx->count, 64); // full: get == put
    EXPECT_EQ(rx->get, rx->put);
    EXPECT_EQ(platform::uartOfCom(0)->ier() & 0x01, 0); // receive interrupt off while full
    std::string got;
    // Draining the ring must turn the receive interrupt on again, or no turn after the first would
    // add anything. The limit of 20 makes such a stall a failure and not an endless loop.
    for (int turn = 0; turn < 20 && got.size() < data.size(); ++turn)
        got += receive();
    EXPECT_EQ(got, data);
    EXPECT_EQ(platform::uartOfCom(0)->ier() & 0x01, 0x01);
    EXPECT_EQ(rx->hwm, 64);
}

TEST_F(Pserial, FifoSendsFourteenBytesPerBurstOtherwiseOne) {
    const std::pair<UartKind, std::size_t> kinds[] = {
        {UartKind::Ns16550A, 14}, {UartKind::Ns16450, 1}, {UartKind::Ns16550, 1}};
    std::string data(100, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 26);
    for (auto [kind, burst] : kinds) {
        // Sets the counters back to zero, so that tcnt below holds this round's burst alone.
        pserial_reset();
        platform::installUart(0, 0x3F8, 4, kind);
        line->takeSent();
        ASSERT_EQ(start(), 0);
        // With the line stalled nothing leaves the UART, so the first burst can be counted there:
        // 14 bytes with a usable FIFO, 1 without. The Ns16550 counts as one without.
        line->stall(true);
        ASSERT_EQ(ser_write(0, data.data(), 100), 100);
        EXPECT_EQ(platform::uartOfCom(0)->txLevel(), burst);
        EXPECT_EQ(pserial_state().irq.tcnt, static_cast<std::int32_t>(burst));
        line->stall(false);
        for (int i = 0; i < 5; ++i)
            platform::machineTick();
        EXPECT_EQ(line->takeSent(), data);
        EXPECT_EQ(entry().tx->count, 0);
        // Once the ring is empty the transmit interrupt has to go off, since there is nothing more
        // to give the UART.
        EXPECT_EQ(platform::uartOfCom(0)->ier() & 0x02, 0); // transmitter interrupt off again
        ASSERT_EQ(ser_stop(0), 0);
    }
}

TEST_F(Pserial, BlockingWriteTimesOutOnAStalledTransmitterAndKeepsWhatItQueued) {
    platform::residentSerialDriver().setRingSizes(64, 64);
    std::int32_t now = 5000;
    // Each look at the clock moves it on by one second, so the write's waiting loop runs into its
    // timeout without real delay.
    platform::setClockSource([&now] { return now++; });
    ASSERT_EQ(start(0, 9600, 3), 0);
    line->stall(true);
    std::string data(200, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i);
    std::int32_t before = now;
    EXPECT_EQ(ser_write(0, data.data(), 200), -1);
    // If the wait starts at second t, the first reading more than 3 later is t + 4, and taking it
    // leaves now at t + 5.
    EXPECT_GE(now - before, 4 + 1); // more than 3 seconds passed before it gave up
    EXPECT_EQ(entry().tx->count, 64);
    line->stall(false);
    for (int i = 0; i < 5; ++i)
        platform::machineTick();
    // The failed write does not take back what it had accepted: 14 bytes in the FIFO and 64 in the
    // ring make the first 78 bytes of the data, in order.
    EXPECT_EQ(line->takeSent(), data.substr(0, 64 + 14)); // the ring and the FIFO still go out
}

TEST_F(Pserial, NonBlockingWriteReturnsWhatFitAndBlockToggles) {
    platform::residentSerialDriver().setRingSizes(64, 64);
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(ser_block(0, 2), 0); // bit 0 only
    EXPECT_FALSE(entry().flags & PORT_BLOCKING);
    line->stall(true);
    std::string data(200, 'w');
    // The write fills the 64-byte ring once and returns. It does not go back for the 14 places
    // that open up when the UART takes its first burst.
    EXPECT_EQ(ser_write(0, data.data(), 200), 64);
    EXPECT_EQ(ser_txspace(0), 14); // the kick moved 14 into the FIFO
    EXPECT_EQ(ser_block(0, 1), 1);
    EXPECT_TRUE(entry().flags & PORT_BLOCKING);
    EXPECT_EQ(ser_block(4, 1), -1);
    EXPECT_EQ(pserial_state().txcnt, 64);
}

TEST_F(Pserial, LineDropTruthTable) {
    struct Case {
        const char* name;
        bool dsrBefore, dcdBefore, dsrAfter, dcdAfter;
        int expected;
    };
    // A missing DSR is a drop whether or not it changed. Carrier counts only when it goes from on
    // to off, so a line still waiting for a connection is not reported as dropped.
    const Case cases[] = {
        {"steady carrier", true, true, true, true, 0},
        {"DSR off with carrier", true, true, false, true, 1},
        {"DSR off from the start", false, true, false, true, 1},
        {"carrier dropped", true, true, true, false, 1},
        {"no carrier yet, no change", true, false, true, false, 0},
        {"carrier raised", true, false, true, true, 0},
    };
    for (const Case& c : cases) {
        pserial_reset();
        // The first state is set before the start, which reads the modem status and so uses up its
        // change bits. What ser_linedrop sees afterwards is the step to the second state.
        line->setDsr(c.dsrBefore);
        line->setDcd(c.dcdBefore);
        ASSERT_EQ(start(), 0) << c.name;
        line->setDsr(c.dsrAfter);
        line->setDcd(c.dcdAfter);
        EXPECT_EQ(ser_linedrop(0), c.expected) << c.name;
        ASSERT_EQ(ser_stop(0), 0);
    }
    EXPECT_EQ(ser_linedrop(0), -1); // not running
    EXPECT_EQ(ser_linedrop(7), -1);
}

TEST_F(Pserial, ADroppedCarrierStaysReportedUntilThePortRestarts) {
    ASSERT_EQ(start(), 0);
    line->setDcd(false);
    EXPECT_EQ(ser_linedrop(0), 1);
    // The MSR delta is gone after the first read; every later caller must still see the drop.
    EXPECT_EQ(ser_linedrop(0), 1);
    // Carrier coming back does not cancel the drop, because the call it belonged to has ended; a
    // new start clears the record.
    line->setDcd(true);
    EXPECT_EQ(ser_linedrop(0), 1);
    ASSERT_EQ(ser_stop(0), 0);
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(ser_linedrop(0), 0);
}

TEST_F(Pserial, ResidentDriverRefusalStopsThePortAgain) {
    // Function 1 is the resident driver's init call and 7 the error it is made to return. The UART
    // has been programmed by then, so the failed start has to undo it: DTR down, no memory left
    // locked.
    platform::residentSerialDriver().failFunction(1, 7);
    EXPECT_EQ(start(), -1);
    EXPECT_FALSE(entry().flags & PORT_RUNNING);
    EXPECT_FALSE(line->dtr());
    EXPECT_EQ(platform::dpmiLockedRegions(), 0);
    EXPECT_TRUE(trace.contains("protmode: set_rmhand failed: 7\n"));
    platform::residentSerialDriver().failFunction(1, 0);
    EXPECT_EQ(start(), 0);
}

TEST_F(Pserial, ALineThatCannotOpenFailsTheStartWithItsReason) {
    // Opening the line is part of the resident driver's init, so this failure arrives the same way
    // as a refusal, as error 3, with the reason traced besides.
    line->failOpen("tty:/dev/ttyS9: No such file or directory");
    EXPECT_EQ(start(), -1);
    EXPECT_TRUE(trace.contains("protmode: set_rmhand failed: 3\n"));
    EXPECT_TRUE(trace.contains("serial line: tty:/dev/ttyS9: No such file or directory\n"));
}

TEST_F(Pserial, StopFailsWhenTheResidentDriverRefuses) {
    ASSERT_EQ(start(), 0);
    platform::residentSerialDriver().failFunction(2, 1);
    EXPECT_EQ(ser_stop(0), -1);
    // After a refused stop the port still counts as running, which is what lets the second
    // ser_stop go through.
    EXPECT_TRUE(entry().flags & PORT_RUNNING);
    platform::residentSerialDriver().failFunction(2, 0);
    EXPECT_EQ(ser_stop(0), 0);
}

TEST_F(Pserial, DpmiLockFailureIsTracedAndIgnored) {
    // Locking guards against paging and is not needed to run the port, so a failure leaves a trace
    // and both start and stop still return 0.
    platform::setDpmiFailure(true);
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(trace.contains("DPMI_lock "));
    EXPECT_EQ(ser_stop(0), 0);
    EXPECT_TRUE(trace.contains("DPMI_unlock "));
}

TEST_F(Pserial, APortWithoutAUartIsRefused) {
    platform::removeUart(1);
    EXPECT_EQ(start(1), -1);
    EXPECT_TRUE(trace.contains("no UART at 2f8"));
}

TEST_F(Pserial, APortThatRunsCannotStartTwiceAndUnconfiguredPortsNever) {
    // The interrupt number is set so that the first refusal comes from the missing configuration
    // and not from a missing driver.
    ser_setpmint(cvec);
    EXPECT_EQ(ser_init(0, 9600, 10), -1); // never configured
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(ser_init(0, 9600, 10), -1);
    EXPECT_TRUE(trace.contains("protmode: ser_init failed\n"));
    // Ports are numbered 0 to 3, so 4 is refused before any state is looked up for it.
    EXPECT_EQ(ser_init(4, 9600, 10), -1);
}

TEST_F(Pserial, RingsFromAWrongInterruptNumberAreRefused) {
    setUpPorts();
    // Changed after setUpPorts(), so the ports are properly configured and it is the start that
    // finds no usable rings.
    ser_setpmint(0x60 + 5); // nothing answers there: the registers come back unchanged
    EXPECT_EQ(ser_init(0, 9600, 10), -1);
    EXPECT_TRUE(trace.contains("no rings"));
}

TEST_F(Pserial, FurtherCallsRefuseAPortThatDoesNotRun) {
    setUpPorts(); // configured, never started
    const std::pair<const char*, int (*)(int)> calls[] = {
        {"putc", [](int port) { return ser_putc(port, 'x'); }},
        {"getc", [](int port) { return ser_getc(port); }},
        {"read",
         [](int port) {
             char buf[4];
             return ser_read(port, buf, 4);
         }},
        {"rxcount", [](int port) { return ser_rxcount(port); }},
        {"setspeed", [](int port) { return ser_setspeed(port, 9600); }},
        {"speed", [](int port) { return static_cast<int>(ser_speed(port)); }},
    };
    // 0 is configured but stopped; 4 and -1 lie just outside the table on either side.
    for (int port : {0, 4, -1})
        for (auto& [name, call] : calls)
            EXPECT_EQ(call(port), -1) << name << " on " << port;
    // A refused ser_putc must not count its byte as sent.
    EXPECT_EQ(pserial_state().txcnt, 0);
}

TEST_F(Pserial, PutcKicksAnIdleTransmitterAndRefusesAFullRing) {
    platform::residentSerialDriver().setRingSizes(64, 64);
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(ser_putc(0, 'a'), 0);
    platform::machineTick();
    EXPECT_EQ(line->takeSent(), "a"); // only the kick starts a transmitter that was idle
    line->stall(true);
    std::string stored;
    for (int i = 0; i < 200; ++i) {
        char c = static_cast<char>('A' + i % 26);
        if (ser_putc(0, c) != 0) break;
        stored.push_back(c);
    }
    // The ring takes 64, and bytes that the kicks move on into the UART make room for some more,
    // so the test sets bounds instead of an exact number.
    EXPECT_GE(stored.size(), 64u);
    EXPECT_LT(stored.size(), 200u);
    EXPECT_EQ(ser_txspace(0), 0);
    EXPECT_EQ(ser_putc(0, '!'), -1);
    // The 1 is the 'a' sent at the beginning; the refused bytes are not counted.
    EXPECT_EQ(pserial_state().txcnt, static_cast<std::int32_t>(1 + stored.size()));
    line->stall(false);
    for (int i = 0; i < 10; ++i)
        platform::machineTick();
    EXPECT_EQ(line->takeSent(), stored);
}

TEST_F(Pserial, GetcAndReadTakeFromTheRingAndLetAFullRingReceiveAgain) {
    platform::residentSerialDriver().setRingSizes(64, 64);
    ASSERT_EQ(start(), 0);
    // Non-blocking, so that the reads of an empty ring at the end return at once.
    ASSERT_EQ(ser_block(0, 0), 0);
    std::string data;
    for (int i = 0; i < 150; ++i)
        data.push_back(static_cast<char>(i * 7 + 1));
    line->feed(data);
    platform::machineTick();
    EXPECT_EQ(ser_rxcount(0), 64);
    EXPECT_EQ(platform::uartOfCom(0)->ier() & 0x01, 0); // full: reception stopped

    std::string got;
    // Taking a single byte out of a full ring is enough to turn reception on again, and the next
    // tick fills the free place.
    got.push_back(static_cast<char>(ser_getc(0)));
    platform::machineTick();
    EXPECT_EQ(ser_rxcount(0), 64); // the receive interrupt is back on: the ring filled again
    char buf[20];
    ASSERT_EQ(ser_read(0, buf, 20), 20);
    got.append(buf, 20);
    platform::machineTick();
    EXPECT_EQ(ser_rxcount(0), 64);
    for (int turn = 0; turn < 30 && got.size() < data.size(); ++turn) {
        platform::machineTick();
        int k = ser_read(0, buf, sizeof buf);
        ASSERT_GE(k, 0);
        got.append(buf, static_cast<std::size_t>(k));
    }
    EXPECT_EQ(got, data);
    // Bytes taken by ser_getc and by ser_read go into the same count: 1 + 20 + the rest = 150. The
    // empty reads below add nothing to it.
    EXPECT_EQ(pserial_state().rxcnt, 150);
    EXPECT_EQ(ser_rxcount(0), 0);
    EXPECT_EQ(ser_getc(0), -1);
    EXPECT_EQ(ser_read(0, buf, 20), 0);
    EXPECT_EQ(pserial_state().rxcnt, 150);
}

TEST_F(Pserial, BlockingReadWaitsForTheFirstByteAndNonBlockingDoesNot) {
    ASSERT_EQ(start(), 0);
    line->feed("late"); // on the line, not yet through the UART
    ASSERT_EQ(ser_block(0, 0), 0);
    char buf[8];
    EXPECT_EQ(ser_read(0, buf, 8), 0);
    ASSERT_EQ(ser_block(0, 1), 1);
    // A blocking read waits for the first byte and not for a full buffer, so k may be anything
    // from 1 to 4. The loop below collects what is left, without blocking.
    int k = ser_read(0, buf, 8);
    ASSERT_GT(k, 0);
    std::string got(buf, static_cast<std::size_t>(k));
    ASSERT_EQ(ser_block(0, 0), 0);
    for (int turn = 0; turn < 10 && got.size() < 4; ++turn) {
        platform::machineTick();
        k = ser_read(0, buf, 8);
        got.append(buf, static_cast<std::size_t>(k));
    }
    EXPECT_EQ(got, "late");
}

TEST_F(Pserial, SetspeedReprogramsARunningPortThatKeepsWorking) {
    ASSERT_EQ(start(0, 9600), 0);
    EXPECT_EQ(ser_speed(0), 9600);
    const std::pair<std::int32_t, int> table[] = {{38400, 3}, {115200, 1}, {2400, 48}, {19200, 6}};
    platform::Uart* u = platform::uartOfCom(0);
    for (auto [speed, divisor] : table) {
        EXPECT_EQ(ser_setspeed(0, speed), 0) << speed;
        EXPECT_EQ(u->divisor(), divisor) << speed;
        EXPECT_EQ(u->lcr(), 0x03);
        EXPECT_EQ(line->rate(), 115200u / divisor);
        EXPECT_EQ(ser_speed(0), speed);
    }
    // The speed is checked before the chip is touched: the divisor stays 6 and the speed 19200, as
    // the last row of the table set them.
    for (std::int32_t speed : {0, 230400, -9600}) {
        EXPECT_EQ(ser_setspeed(0, speed), -1) << speed;
        EXPECT_EQ(u->divisor(), 6);
        EXPECT_EQ(ser_speed(0), 19200);
    }
    EXPECT_EQ(u->ier() & 0x01, 0x01); // the divisor's high byte did not land in IER
    line->feed("still here");
    EXPECT_EQ(receive(), "still here");
    ASSERT_EQ(ser_write(0, "out", 3), 3);
    platform::machineTick();
    EXPECT_EQ(line->takeSent(), "out");
}

TEST_F(Pserial, ResidentDriverCallsOneByOne) {
    ser_setpmint(cvec);
    const auto& rm = platform::residentSerialDriver().port(0);
    EXPECT_EQ(rm_ser_setport(0, 0, 5, 0x2A0), 0);
    EXPECT_TRUE(rm.set);
    EXPECT_EQ(rm.com, 0);
    EXPECT_EQ(rm.irq, 5);
    EXPECT_EQ(rm.baseLow, 0xA0);
    // The arguments after the port are the FIFO flag and the timeout.
    EXPECT_EQ(rm_ser_init(0, 1, 7), 0);
    EXPECT_TRUE(rm.installed);
    EXPECT_TRUE(rm.fifo);
    EXPECT_EQ(rm.timeout, 7);
    EXPECT_EQ(rm_ser_stop(0), 0);
    EXPECT_FALSE(rm.installed);

    // The numbers are the driver's function codes that failFunction expects: 1 for init, 2 for
    // stop, 3 for setport.
    const std::pair<int, int (*)()> calls[] = {
        {3, [] { return rm_ser_setport(0, 0, 0, 0); }},
        {1, [] { return rm_ser_init(0, 0, 10); }},
        {2, [] { return rm_ser_stop(0); }},
    };
    for (auto [function, call] : calls) {
        platform::residentSerialDriver().failFunction(function, 9);
        EXPECT_EQ(call(), 9) << function; // the driver's own error number
        platform::residentSerialDriver().failFunction(function, 0);
        EXPECT_EQ(call(), 0) << function;
    }
    // With interrupt number 0 there is no driver to ask, so the result is -1 and not one of the
    // driver's own error numbers.
    ser_setpmint(0);
    for (auto [function, call] : calls)
        EXPECT_EQ(call(), -1) << function;
}

TEST_F(Pserial, InterruptSectionsNestAndInnerRoutinesLeaveTheOuterOneAlone) {
    ASSERT_EQ(start(), 0);
    // Blocking is turned off because a read inside the section would otherwise wait for bytes that
    // cannot arrive while interrupts are off.
    ASSERT_EQ(ser_block(0, 0), 0);
    // The result says whether this call was the one that turned interrupts off, and it must be
    // handed to the matching ser_restore. Given 0, ser_restore changes nothing, so an inner pair
    // cannot end the outer section.
    int outer = ser_disable();
    EXPECT_EQ(outer, 1);
    EXPECT_FALSE(platform::interruptsEnabled());
    EXPECT_EQ(pserial_state().irq.enabled, 0);
    EXPECT_EQ(ser_disable(), 0); // already off: nothing for this one to undo
    ser_restore(0);
    EXPECT_FALSE(platform::interruptsEnabled());

    CLIST* q = rxq;
    // If one of these turned interrupts on again at its end, the caller's section would be open
    // halfway through.
    const std::pair<const char*, std::function<void()>> inner[] = {
        {"putc", [] { ser_putc(0, 'p'); }},
        {"getc", [] { ser_getc(0); }},
        {"read",
         [] {
             char buf[4];
             ser_read(0, buf, 4);
         }},
        {"rxcount", [] { ser_rxcount(0); }},
        {"setspeed", [] { ser_setspeed(0, 19200); }},
        {"write", [] { ser_write(0, "w", 1); }},
        {"readq", [q] { ser_readq(0, q); }},
    };
    for (auto& [name, call] : inner) {
        call();
        EXPECT_FALSE(platform::interruptsEnabled()) << name;
        EXPECT_EQ(pserial_state().irq.enabled, 0) << name;
    }
    ser_restore(outer);
    EXPECT_TRUE(platform::interruptsEnabled());
    EXPECT_EQ(pserial_state().irq.enabled, 1);
    for (int i = 0; i < 5; ++i)
        platform::machineTick();
    // Both bytes were queued while interrupts were off and go out in order once they are back, in
    // spite of the change of speed between them.
    EXPECT_EQ(line->takeSent(), "pw");
}

} // namespace
