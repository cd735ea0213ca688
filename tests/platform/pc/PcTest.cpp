/*
 * Exercises the emulated PC through the calls a DOS program would make: interrupt vectors, port
 * access, int86 and real-mode addresses. The machine is global state, so the fixture resets it
 * before and after each test. int86 carries a register block both ways, with the function number
 * in ax and the outcome in ax or the carry flag. The serial driver tests attach a line first, then
 * set a port up with function 3 and start it with function 1.
 */
#include "platform/pc/Machine.h"
#include "platform/serial/MemoryLine.h"

#include <cstring>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

class Pc : public ::testing::Test {
protected:
    void SetUp() override { platform::resetMachine(); }
    void TearDown() override {
        ::unsetenv("PARLOMEX_SERIAL_DRIVER");
        // The reset reads the driver number from the environment, so the variable has to be gone
        // before it runs.
        platform::resetMachine();
    }
};

void handlerA() {}

TEST_F(Pc, VectorsRoundTripAndUnmappedPortsFloat) {
    EXPECT_EQ(platform::getVector(12), nullptr);
    platform::setVector(12, &handlerA);
    EXPECT_EQ(platform::getVector(12), &handlerA);
    platform::setVector(300, &handlerA); // ignored
    EXPECT_EQ(platform::getVector(300), nullptr);
    // A port that no device answers reads as 0xFF, and a write to it leaves no trace.
    EXPECT_EQ(platform::inp(0x310), 0xFF);
    platform::outp(0x310, 0x12);
    EXPECT_EQ(platform::inp(0x310), 0xFF);
}

TEST_F(Pc, DpmiLocksThroughInt31) {
    platform::Regs r;
    // Function 0x0600 locks a linear region, with the address in bx:cx and the size in si:di: here
    // 0x100 bytes at 0x00123456.
    r.ax = 0x0600;
    r.bx = 0x0012;
    r.cx = 0x3456;
    r.si = 0;
    r.di = 0x0100;
    platform::int86(0x31, r);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(platform::dpmiLockedRegions(), 1);
    // Only ax is set again, so the unlock relies on the first call having left the address and
    // size registers as they were.
    r.ax = 0x0601;
    platform::int86(0x31, r);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(platform::dpmiLockedRegions(), 0);
    platform::setDpmiFailure(true);
    r.ax = 0x0600;
    platform::int86(0x31, r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 0x8025);
    r.ax = 0x0500; // not provided
    platform::int86(0x31, r);
    EXPECT_TRUE(r.carry);
}

// 0x61 is 97, one past the default serial driver vector 96, so nothing answers it.
TEST_F(Pc, UnservedInterruptsLeaveTheRegisters) {
    platform::Regs r;
    r.ax = 1;
    r.bx = 2;
    platform::int86(0x61, r);
    EXPECT_EQ(r.ax, 1);
    EXPECT_EQ(r.bx, 2);
}

TEST_F(Pc, ConventionalMemoryIsTheFirstMegabyte) {
    // The segment counts in units of 16 bytes: 0x9000 * 16 + 0x10 = 0x90010.
    EXPECT_EQ(platform::linearAddress(0x9000, 0x0010), 0x90010u);
    // Sixteen bytes from 0xFFFF0 end exactly at the megabyte, and one more passes it. For
    // 0xFFFFFFFF and a length of 2 a 32-bit sum would wrap to 1, so the range check must not
    // accept a wrapped end.
    EXPECT_NE(platform::linearPointer(0xFFFF0, 16), nullptr);
    EXPECT_EQ(platform::linearPointer(0xFFFF0, 17), nullptr);
    EXPECT_EQ(platform::linearPointer(0xFFFFFFFF, 2), nullptr);
    std::uint8_t* p = platform::linearPointer(0x500, 4);
    std::memcpy(p, "abcd", 4);
    EXPECT_EQ(std::memcmp(platform::linearPointer(0x502, 2), "cd", 2), 0);
}

TEST_F(Pc, ResidentDriverFunctions) {
    platform::setSerialDriverVector(96);
    auto line = std::make_shared<platform::MemoryLine>();
    platform::attachLine(1, line);
    platform::Regs r;
    r.ax = 0;
    platform::int86(96, r);
    EXPECT_EQ(platform::linearAddress(r.ax, r.bx), 0x90000u);
    EXPECT_EQ(platform::linearAddress(r.cx, r.dx), 0x98000u);
    const std::uint8_t* tx = platform::linearPointer(0x90000, 10);
    // The buffer area starts with a 16-bit word, low byte first.
    EXPECT_EQ(tx[0] | (tx[1] << 8), 4096);

    r = {};
    r.ax = 1;
    r.bx = 1;
    platform::int86(96, r);
    EXPECT_EQ(r.ax, 2); // never set up
    EXPECT_NE(std::string(platform::serialDriverError()).find("never set up"), std::string::npos);

    r = {};
    r.ax = 3;
    r.bx = 1;
    r.cx = 1;
    // dx packs two values: the high byte 0x05 is the IRQ and the low byte 0xF8 is the low half of
    // the base address.
    r.dx = 0x05F8;
    platform::int86(96, r);
    EXPECT_EQ(r.ax, 0);
    const auto& port = platform::residentSerialDriver().port(1);
    EXPECT_EQ(port.com, 1);
    EXPECT_EQ(port.irq, 5);
    EXPECT_EQ(port.baseLow, 0xF8);

    r = {};
    r.ax = 1;
    r.bx = 1;
    r.cx = 1;
    r.dx = 10;
    platform::int86(96, r);
    EXPECT_EQ(r.ax, 0);
    EXPECT_TRUE(platform::residentSerialDriver().port(1).installed);
    EXPECT_TRUE(line->isOpen());
    EXPECT_EQ(line->opens(), 1);

    r = {};
    r.ax = 2;
    r.bx = 1;
    platform::int86(96, r);
    EXPECT_EQ(r.ax, 0);
    EXPECT_FALSE(platform::residentSerialDriver().port(1).installed);
    EXPECT_TRUE(line->isOpen()); // stopping the handler keeps the call

    // The first three pairs ask a known function for a port out of range; the last asks port 0 for
    // an unknown function.
    const std::pair<std::uint16_t, std::uint16_t> bad[] = {{1, 4}, {2, 9}, {3, 4}, {7, 0}};
    for (auto [function, bx] : bad) {
        r = {};
        r.ax = function;
        r.bx = bx;
        platform::int86(96, r);
        EXPECT_NE(r.ax, 0) << function;
    }
    r = {};
    r.ax = 3;
    r.bx = 0;
    r.cx = 4; // no COM5
    platform::int86(96, r);
    EXPECT_NE(r.ax, 0);
}

// The line is opened by function 1, so a refusal shows up there, and the line's own message
// becomes the driver's error text.
TEST_F(Pc, LineThatWillNotOpenIsErrorThree) {
    auto line = std::make_shared<platform::MemoryLine>();
    line->failOpen("busy");
    platform::attachLine(0, line);
    platform::Regs r;
    r.ax = 3;
    platform::int86(96, r);
    r = {};
    r.ax = 1;
    platform::int86(96, r);
    EXPECT_EQ(r.ax, 3);
    EXPECT_STREQ(platform::serialDriverError(), "busy");
}

TEST_F(Pc, DriverNumberComesFromTheEnvironment) {
    // Decimal and 0x forms both work, and "none" or "0" gives vector 0. Other values fall back to
    // 96, among them 49, which is 0x31, the DPMI interrupt.
    const std::pair<const char*, int> cases[] = {{"97", 97},  {"0x61", 0x61}, {"none", 0}, {"0", 0},
                                                 {"300", 96}, {"49", 96},     {"x", 96}};
    for (auto [text, expected] : cases) {
        ::setenv("PARLOMEX_SERIAL_DRIVER", text, 1);
        platform::resetMachine();
        EXPECT_EQ(platform::serialDriverVector(), expected) << text;
    }
    ::unsetenv("PARLOMEX_SERIAL_DRIVER");
    platform::resetMachine();
    EXPECT_EQ(platform::serialDriverVector(), 96);
}

TEST_F(Pc, ComSlotsCanBeRewired) {
    EXPECT_NE(platform::uartOfCom(0), nullptr);
    EXPECT_FALSE(platform::installUart(0, 0x3F8, 8));
    EXPECT_FALSE(platform::installUart(4, 0x3F8, 4));
    EXPECT_TRUE(platform::installUart(2, 0x2A0, 5, platform::UartKind::Ns16450));
    // 0x2A7 is base 0x2A0 plus 7, the scratch register, which a 16450 has and which returns what
    // was written.
    platform::outp(0x2A7, 0x5A);
    EXPECT_EQ(platform::inp(0x2A7), 0x5A);
    EXPECT_EQ(platform::inp(0x3EF), 0xFF); // moved away
    platform::removeUart(2);
    EXPECT_EQ(platform::uartOfCom(2), nullptr);
    EXPECT_EQ(platform::inp(0x2A7), 0xFF);
}

} // namespace
