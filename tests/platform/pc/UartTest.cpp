/*
 * Checks the UART model through its registers, with an in-memory line as the far end. The test
 * plays both sides: it reads and writes registers as a program would, and feeds bytes, stalls the
 * line or changes modem signals as the remote end would. After feeding bytes or changing signals
 * it calls service, which lets the UART take them up before the registers are checked. A line has
 * to be attached, opened and reported open before any byte moves.
 */
#include "platform/pc/Uart.h"
#include "platform/serial/MemoryLine.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using platform::Uart;
using platform::UartKind;

class UartModel : public ::testing::Test {
protected:
    void SetUp() override { attach(uart); }
    void attach(Uart& u) {
        u.attach(&line);
        std::string error;
        line.open(error);
        u.setLineOpen(true);
        u.read(Uart::MSR); // the lines coming up set their deltas; start from clean
    }
    // Declared before uart, so it is destroyed after the UART that holds a pointer to it.
    platform::MemoryLine line;
    Uart uart{UartKind::Ns16550A};
};

// Bit 7 of LCR swaps the divisor latch in at the addresses of the data register and IER: 0x83
// opens it and 0x03 closes it. Divisor 12 gives 115200 / 12 = 9600 baud.
TEST_F(UartModel, DivisorLatchSitsBehindDlab) {
    uart.write(Uart::LCR, 0x83);
    uart.write(Uart::DLL, 0x0C);
    uart.write(Uart::DLM, 0x00);
    EXPECT_EQ(uart.read(Uart::DLL), 0x0C);
    EXPECT_EQ(uart.divisor(), 12);
    EXPECT_EQ(line.rate(), 9600u);
    uart.write(Uart::LCR, 0x03);
    uart.write(Uart::IER, 0x05);
    EXPECT_EQ(uart.read(Uart::IER), 0x05);
    EXPECT_EQ(uart.divisor(), 12); // untouched by the IER write
    uart.write(Uart::THR, 'a');
    EXPECT_EQ(line.sent(), "a");
}

TEST_F(UartModel, ScratchAndFifoBitsDependOnTheKind) {
    struct Case {
        UartKind kind;
        bool scratch;
        std::uint8_t fifoBits;
    };
    const Case cases[] = {{UartKind::Ins8250, false, 0x00},
                          {UartKind::Ns16450, true, 0x00},
                          {UartKind::Ns16550, true, 0x80},
                          {UartKind::Ns16550A, true, 0xC0}};
    for (const Case& c : cases) {
        Uart u(c.kind);
        u.write(Uart::SCR, 0x55);
        EXPECT_EQ(u.read(Uart::SCR) == 0x55, c.scratch);
        u.write(Uart::FCR, 0x01);
        // Bit 0 of IIR means that no interrupt is pending, so it is set in both checks and only
        // the top two bits tell the kinds apart.
        EXPECT_EQ(u.read(Uart::IIR), c.fifoBits | 0x01);
        u.write(Uart::FCR, 0x00);
        EXPECT_EQ(u.read(Uart::IIR), 0x01);
    }
}

TEST_F(UartModel, ReceiverTakesOnlyWhatItHoldsTheRestWaitsAtTheHost) {
    // Follows the data ready bit of LSR instead of a count. Reading RBR makes room for the next
    // waiting byte, so the loop gets all of "abc" from a receiver that holds one byte at a time.
    auto drain = [this] {
        std::string got;
        while (uart.read(Uart::LSR) & 0x01)
            got.push_back(static_cast<char>(uart.read(Uart::RBR)));
        return got;
    };
    line.feed("abc");
    uart.service();
    EXPECT_EQ(uart.rxLevel(), 1u); // FIFO off: one holding register
    EXPECT_EQ(drain(), "abc");
    uart.write(Uart::FCR, 0x87);
    // 600 bytes run through each byte value at least twice and are far more than the FIFO holds,
    // so most must wait at the line.
    std::string data(600, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i);
    line.feed(data);
    uart.service();
    EXPECT_EQ(uart.rxLevel(), 16u);
    EXPECT_EQ(drain(), data); // not one byte lost
    EXPECT_EQ(line.pending(), 0u);
}

TEST_F(UartModel, InterruptIdentificationByPriority) {
    uart.write(Uart::MCR, 0x08); // OUT2 gates the interrupt output
    uart.write(Uart::IER, 0x0F);
    EXPECT_EQ(uart.read(Uart::IIR), 0x02); // transmitter empty, from enabling it
    EXPECT_EQ(uart.read(Uart::IIR), 0x01); // reading it cleared that
    line.setCts(false);
    uart.service();
    EXPECT_TRUE(uart.interruptPending());
    EXPECT_EQ(uart.read(Uart::IIR), 0x00); // modem status
    line.feed("x");
    uart.service();
    EXPECT_EQ(uart.read(Uart::IIR), 0x04); // data beats modem status
    // Turning the FIFO on drops the unread x, so the single RBR read further down takes y and
    // leaves the receiver empty.
    uart.write(Uart::FCR, 0x81);
    line.feed("y");
    uart.service();
    EXPECT_EQ(uart.read(Uart::IIR), 0xCC); // below the trigger level: time-out
    uart.read(Uart::RBR);
    EXPECT_EQ(uart.read(Uart::IIR), 0xC0); // modem status still pending
    // Bit 0 is the CTS change made above. This read clears it, and with it the last pending
    // interrupt.
    EXPECT_EQ(uart.read(Uart::MSR) & 0x0F, 0x01);
    EXPECT_EQ(uart.read(Uart::IIR), 0xC1);
    EXPECT_FALSE(uart.interruptPending());
    uart.write(Uart::MCR, 0x00);
    line.feed("z");
    uart.service();
    EXPECT_FALSE(uart.interruptPending()); // OUT2 off
}

TEST_F(UartModel, TransmitterEmptyIsRearmedByTogglingItsEnable) {
    uart.write(Uart::MCR, 0x08);
    uart.write(Uart::IER, 0x02);
    EXPECT_TRUE(uart.interruptPending());
    uart.write(Uart::THR, 'q'); // writing THR clears it; the byte goes out and it is back
    EXPECT_TRUE(uart.interruptPending());
    EXPECT_EQ(uart.read(Uart::IIR), 0x02);
    EXPECT_FALSE(uart.interruptPending());
    // The IIR read took the request away. Enabling it again while the holding register is empty
    // raises a new one, so a program can restart its sending without writing a byte first.
    uart.write(Uart::IER, 0x00);
    uart.write(Uart::IER, 0x02);
    EXPECT_TRUE(uart.interruptPending());
    line.stall(true);
    uart.write(Uart::THR, 'w');
    EXPECT_FALSE(uart.interruptPending());
    // 0x20 says the holding register is empty and 0x40 that the whole transmitter is. Both stay
    // clear while the stalled line keeps the byte back.
    EXPECT_EQ(uart.read(Uart::LSR) & 0x60, 0x00);
    line.stall(false);
    uart.service();
    EXPECT_EQ(uart.read(Uart::LSR) & 0x60, 0x60);
    EXPECT_TRUE(uart.interruptPending());
    EXPECT_EQ(line.sent(), "qw");
}

TEST_F(UartModel, ModemStatusDeltasClearOnRead) {
    uart.service();
    EXPECT_EQ(uart.read(Uart::MSR), 0xB0); // DCD, DSR, CTS
    line.setDcd(false);
    line.setDsr(false);
    line.setRi(true);
    uart.service();
    // Ring is on (0x40) and CTS still up (0x10); 0x08 and 0x02 mark the changes of DCD and DSR.
    // The rising edge of ring sets no change bit, only its falling edge does, as 0x04 below.
    EXPECT_EQ(uart.read(Uart::MSR), 0x40 | 0x10 | 0x08 | 0x02);
    EXPECT_EQ(uart.read(Uart::MSR), 0x50);
    line.setRi(false);
    uart.service();
    EXPECT_EQ(uart.read(Uart::MSR), 0x14); // trailing edge of ring
}

TEST_F(UartModel, ModemControlDrivesTheLine) {
    // 0x0B is DTR (0x01), RTS (0x02) and OUT2 (0x08); writing 0x08 alone then drops the first two.
    uart.write(Uart::MCR, 0x0B);
    EXPECT_TRUE(line.dtr());
    EXPECT_TRUE(line.rts());
    uart.write(Uart::MCR, 0x08);
    EXPECT_FALSE(line.dtr());
    EXPECT_EQ(uart.read(Uart::MCR), 0x08);
}

TEST_F(UartModel, FifoHoldsSixteenAndAStalledLineKeepsThem) {
    uart.write(Uart::FCR, 0x01);
    line.stall(true);
    // Twenty writes offer the letters a to t. The first sixteen, up to p, fill the FIFO and q to t
    // are lost.
    for (int i = 0; i < 20; ++i)
        uart.write(Uart::THR, static_cast<std::uint8_t>('a' + i));
    EXPECT_EQ(uart.txLevel(), 16u);
    EXPECT_EQ(uart.read(Uart::LSR) & 0x02, 0x02); // overrun: the chip drops what does not fit
    line.stall(false);
    uart.service();
    EXPECT_EQ(line.sent(), "abcdefghijklmnop");
    uart.write(Uart::FCR, 0x00); // switching the FIFO off empties it
    EXPECT_EQ(uart.txLevel(), 0u);
}

TEST_F(UartModel, NothingMovesWhileTheLineIsClosed) {
    // The fixture's UART is already open, so this test needs its own pair, attached but never
    // opened.
    Uart u(UartKind::Ns16550A);
    platform::MemoryLine closed;
    u.attach(&closed);
    closed.feed("ignored");
    u.service();
    EXPECT_EQ(u.rxLevel(), 0u);
    u.write(Uart::THR, 'x'); // goes nowhere
    EXPECT_EQ(closed.sent(), "");
    // The discarded byte does not keep the transmitter busy, so a program that waits for it to
    // empty is not held up by a closed line.
    EXPECT_EQ(u.read(Uart::LSR) & 0x60, 0x60);
    EXPECT_EQ(u.read(Uart::MSR) & 0xF0, 0x00);
}

} // namespace
