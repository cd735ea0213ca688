#include "platform/core/Clock.h"
#include "platform/pc/Machine.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using platform::Pic8259;

std::vector<int> taken;

void isr3() {
    taken.push_back(3);
    platform::outp(0x20, 0x20);
}
void isr4() {
    taken.push_back(4);
    EXPECT_FALSE(platform::interruptsEnabled()); // handlers run with interrupts off
    platform::outp(0x20, 0x20);
}
void isr4WithoutEoi() {
    taken.push_back(4);
}

class Controller : public ::testing::Test {
protected:
    void SetUp() override {
        platform::resetMachine();
        taken.clear();
    }
    void TearDown() override { platform::resetMachine(); }
};

TEST(Pic, EdgesLatchMaskedOrNotAndPriorityIsFixed) {
    Pic8259 pic;
    EXPECT_EQ(pic.imr(), 0xF8);
    pic.setLevel(4, true);
    EXPECT_EQ(pic.irr(), 0x10);
    EXPECT_EQ(pic.nextRequest(), -1); // masked
    pic.write(0x21, 0xE0);
    EXPECT_EQ(pic.nextRequest(), 4);
    pic.setLevel(3, true);
    EXPECT_EQ(pic.nextRequest(), 3); // lower line first
    pic.acknowledge(3);
    EXPECT_EQ(pic.isr(), 0x08);
    EXPECT_EQ(pic.nextRequest(), -1); // 4 waits for the EOI of 3
    pic.write(0x20, 0x20);            // non-specific EOI
    EXPECT_EQ(pic.isr(), 0);
    EXPECT_EQ(pic.nextRequest(), 4);
    pic.acknowledge(4);
    // A level that stays high raises no second request.
    pic.setLevel(4, true);
    EXPECT_EQ(pic.irr() & 0x10, 0);
    pic.setLevel(4, false);
    pic.setLevel(4, true);
    EXPECT_EQ(pic.irr() & 0x10, 0x10);
    pic.write(0x20, 0x64); // specific EOI for line 4
    EXPECT_EQ(pic.isr(), 0);
    pic.write(0x20, 0x0B); // read ISR next
    pic.acknowledge(4);
    EXPECT_EQ(pic.read(0x20), 0x10);
    pic.write(0x20, 0x0A); // read IRR next
    EXPECT_EQ(pic.read(0x20), pic.irr());
    pic.setLevel(9, true); // lines beyond 7 do not exist
    EXPECT_EQ(pic.read(0x21), 0xE0);
}

TEST_F(Controller, DeliveryWaitsForTheInterruptFlag) {
    platform::setVector(12, &isr4);
    platform::outp(0x21, 0xE8);
    platform::cli();
    platform::pic().setLevel(4, true);
    platform::outp(0x80, 0); // port access with interrupts off: nothing
    EXPECT_TRUE(taken.empty());
    platform::sti();
    EXPECT_EQ(taken, std::vector<int>{4});
    EXPECT_TRUE(platform::interruptsEnabled());
}

TEST_F(Controller, PortAccessAndClockReadsDeliver) {
    platform::setVector(12, &isr4);
    platform::setVector(11, &isr3);
    platform::pic().setLevel(4, true); // masked: latched only
    EXPECT_TRUE(taken.empty());
    platform::outp(0x21, 0xE8); // unmasking delivers at once
    EXPECT_EQ(taken, std::vector<int>{4});
    platform::outp(0x21, 0xE0);
    platform::pic().setLevel(3, true);
    platform::timeNow();
    EXPECT_EQ(taken, (std::vector<int>{4, 3}));
}

TEST_F(Controller, WithoutEoiTheLineStaysInService) {
    platform::setVector(12, &isr4WithoutEoi);
    platform::outp(0x21, 0xE8);
    platform::pic().setLevel(4, true);
    platform::sti();
    EXPECT_EQ(taken, std::vector<int>{4});
    EXPECT_EQ(platform::pic().isr(), 0x10);
    platform::pic().setLevel(4, false);
    platform::pic().setLevel(4, true); // a new edge, held back while 4 is in service
    platform::sti();
    EXPECT_EQ(taken, std::vector<int>{4});
    platform::outp(0x20, 0x20);
    EXPECT_EQ(taken, (std::vector<int>{4, 4}));
}

TEST_F(Controller, AnEmptyVectorOnlyAcknowledges) {
    platform::outp(0x21, 0xE8);
    platform::pic().setLevel(4, true);
    platform::sti();
    EXPECT_EQ(platform::pic().isr(), 0);
    EXPECT_EQ(platform::pic().irr(), 0);
}

} // namespace
