// The error screen through the screen base: pictures by level, continue, and
// passing on what it does not handle, refusals included.

#include "GoldenImage.h"
#include "ScreenRig.h"

#include "framework/Messages.h"
#include "platform/video/Graphics.h"
#include "shell/DispError.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr const char* kClickContinue = "click 330 268\n";

TEST(DispError, ShowsTheTextAndEndsOnlyOnContinue) {
    ScreenRig rig;
    auto e = std::make_unique<DispError>("Unable to update users.ini", rig.owner().address(), 1);
    rig.pump();
    EXPECT_EQ(rig.owner().count(Mgrey::Kind), 1);
    expectMatchesGolden(rig.shot("disperror"), "tests/shell/screens/golden/disperror.png");
    // A press elsewhere released over the button is no click.
    rig.play("move 10 10\ndown\nmove 330 268\nup\n");
    EXPECT_EQ(rig.owner().count(Mdisperror_continue::Kind), 0);
    rig.play(kClickContinue);
    EXPECT_EQ(rig.owner().count(Mdisperror_continue::Kind), 1);
    e.reset();
    rig.pump();
    EXPECT_EQ(rig.owner().count(Mrestore::Kind), 1);
}

TEST(DispError, PicturesByLevel) {
    EXPECT_STREQ(DispError::pictureFor(0), "generror");
    EXPECT_STREQ(DispError::pictureFor(1), "apperror");
    EXPECT_STREQ(DispError::pictureFor(2), "syserror");
    EXPECT_STREQ(DispError::pictureFor(7), "apperror");
}

TEST(DispError, PutsBackWhatLayBelow) {
    ScreenRig rig;
    rig.hideCursor();
    std::vector<std::uint8_t> before(platform::framebuffer(), platform::framebuffer() + 640 * 480);
    auto e = std::make_unique<DispError>("x", rig.owner().address(), 0);
    rig.pump();
    EXPECT_NE(platform::pixelAt(112, 182), before[182 * 640 + 112]) << "no picture shown";
    e.reset();
    rig.pump();
    int differ = 0;
    for (int y = 170; y < 300; ++y)
        for (int x = 100; x < 540; ++x)
            differ += platform::pixelAt(x, y) != before[static_cast<size_t>(y) * 640 + x];
    EXPECT_EQ(differ, 0);
}

// A refusal is the answer the owner waits for: it goes on unchanged, and no
// second error screen opens over this one.
TEST(DispError, ARefusalGoesOnToTheOwner) {
    ScreenRig rig;
    auto e = std::make_unique<DispError>("first", rig.owner().address(), 1);
    rig.pump();
    Merror second("second");
    rig.owner().send(second, e->address());
    rig.pump();
    ASSERT_EQ(rig.owner().count(Merror::Kind), 1);
    EXPECT_NE(rig.owner().last(Merror::Kind).find("second"), std::string::npos);
    EXPECT_EQ(rig.owner().count(Mdisperror::Kind), 0);
    // This screen still has the mouse: one continue ends it.
    rig.play(kClickContinue);
    EXPECT_EQ(rig.owner().count(Mdisperror_continue::Kind), 1);
}

TEST(DispError, PassesOnWhatItDoesNotHandle) {
    ScreenRig rig;
    auto e = std::make_unique<DispError>("x", rig.owner().address(), 1);
    rig.pump();
    Mtime tick;
    rig.owner().send(tick, e->address());
    rig.pump();
    EXPECT_EQ(rig.owner().count(Mtime::Kind), 1);
}

} // namespace
