// The call-back request: the window's length past midnight, its start sent
// with it, and the ways out without a request.

#include "BoardFixture.h"

#include "screens/board/CallBack.h"
#include "ui/Field.h"
#include "ui/RangeField.h"

#include <gmock/gmock.h>

namespace {

// An end earlier than the start lies on the next day: 22:30 until 1:15 is 75 - 1350 + 1440 = 165
// minutes. Equal times mean 0, not a whole day, so the longest window is 1439 minutes, as from
// 10:01 until 10:00.
TEST(CallBackWindow, LengthsInMinutes) {
    struct {
        int h1, m1, h2, m2, minutes;
    } cases[] = {
        {22, 30, 1, 15, 165}, {10, 0, 10, 0, 0}, {10, 1, 10, 0, 1439},
        {9, 15, 17, 45, 510}, {23, 59, 0, 0, 1}, {0, 0, 23, 59, 1439},
    };
    for (const auto& c : cases)
        EXPECT_EQ(callbackWindow(c.h1, c.m1, c.h2, c.m2), c.minutes)
            << c.h1 << ":" << c.m1 << " until " << c.h2 << ":" << c.m2;
}

// Points of the call-back screen.
constexpr const char* kOk = "click 440 311\n";
constexpr const char* kCancel = "click 330 311\n";
constexpr const char* kDontCall = "click 545 279\n";
// The right arrow of the until-hour field, and of the from-minute field.
constexpr const char* kUntilHourUp = "click 471 252\n";
// One click here takes the from-minute from 30 to 29; one on kUntilHourUp takes the until-hour
// from 14 to 15.
constexpr const char* kFromMinuteDown = "click 314 252\n";

class CallBackTest : public BoardFixture {
protected:
    void closeScreens() override { screen.reset(); }
    void open() {
        theParam->callbackNumber = "01234 567890";
        screen = std::make_unique<CallBack>(rig.owner().address());
        pumpAll();
    }
    // Counts the create requests the service has received so far. The tests compare it with a
    // count taken beforehand, so earlier requests do no harm.
    int creates() { return service.countNb(Pcreate); }

    std::unique_ptr<CallBack> screen;
};

TEST_F(CallBackTest, StartsAtTheServiceTimeAndSendsNothingForAnEmptyWindow) {
    open();
    EXPECT_EQ(rig.owner().count(Mgrey::Kind), 1);
    int before = creates();
    // Both times start at the service's time, so pressing OK untouched gives a window of 0
    // minutes: the screen ends without asking the service for anything.
    play(kOk);
    EXPECT_EQ(rig.owner().count(Mcallback_end::Kind), 1);
    EXPECT_EQ(creates(), before);
}

TEST_F(CallBackTest, SendsTheWindowsLengthAndItsStart) {
    open();
    // From 14:29 until 17:30.
    play(std::string(kFromMinuteDown) + kUntilHourUp + kUntilHourUp + kUntilHourUp);
    int before = creates();
    // Stands in for the service: it returns false for requests it does not handle, and answers a
    // create by decoding the record and sending the same one back.
    service.onRequest = [this](const NbMessage& nb) {
        if (nb.type != Pcreate) return false;
        callback cb{};
        decodeCallback(service.requests.back().body.data(), &cb,
                       std::int32_t(service.requests.back().body.size()));
        service.sendRecord(Rcreate, "callback", &cb);
        return true;
    };
    play(kOk);
    // Asserted, because the record read below would otherwise belong to no request of this test.
    ASSERT_EQ(creates(), before + 1);
    callback sent{};
    ASSERT_TRUE(lastRecord(Pcreate, TableCallback, sent));
    EXPECT_STREQ(sent.player, "JOE");
    // 17:30 is minute 1050 of the day and 14:29 is minute 869, so the window is 181 minutes long
    // and starts at 869.
    EXPECT_EQ(sent.available, 181);
    EXPECT_EQ(sent.from, 14 * 60 + 29);
    EXPECT_EQ(sent.id, 0);
    EXPECT_EQ(rig.owner().count(Mcallback_end::Kind), 1);
}

TEST_F(CallBackTest, ARefusalIsShownAndTheScreenStays) {
    open();
    // One hour more makes the window 60 minutes; with an empty one OK would end the screen and no
    // refusal could arise.
    play(kUntilHourUp);
    service.onRequest = [this](const NbMessage& nb) {
        if (nb.type != Pcreate) return false;
        service.sendError("You can only ask for your own call-back");
        return true;
    };
    play(kOk);
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind),
                ::testing::HasSubstr("You can only ask for your own call-back"));
    EXPECT_EQ(rig.owner().count(Mcallback_end::Kind), 0);
    // The screen must still take clicks after the refusal, so that the user can change the times
    // or leave.
    play(kCancel);
    EXPECT_EQ(rig.owner().count(Mcallback_cancel::Kind), 1);
}

TEST_F(CallBackTest, DoNotCallEndsWhateverTheTimes) {
    open();
    // The window is no longer empty, so the absence of a request below is due to the button and
    // not to the times.
    play(kUntilHourUp);
    int before = creates();
    play(kDontCall);
    EXPECT_EQ(rig.owner().count(Mcallback_end::Kind), 1);
    EXPECT_EQ(creates(), before);
}

TEST_F(CallBackTest, HelpGoesToTheOwnerWithTheScreensAddress) {
    open();
    play("click 57 424\n");
    EXPECT_THAT(rig.owner().last(Mhelp::Kind),
                ::testing::HasSubstr(std::to_string(screen->address().value())));
}

} // namespace
