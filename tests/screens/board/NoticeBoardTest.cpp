// The logged-in phase: the welcome page first, the 3-second tick, the board
// after the welcome page's exit, and the end of the phase.

#include "BoardFixture.h"
#include "PageViewerSetup.h"

#include "framework/TimerRouter.h"
#include "html/Html.h"
#include "screens/board/Board.h"
#include "screens/board/NoticeBoard.h"
#include "screens/board/Welcome.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

constexpr const char* kPage =
    "<HTML><BODY><H1>Welcome to Parlomex</H1><P>Hello JOE, three games wait for you.</P>"
    "</BODY></HTML>";
constexpr const char* kExit = "click 357 432\n";

class NoticeBoardTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        // The cache files of the pages land here, not among the resources.
        folder_ = fs::path(::testing::TempDir()) / ("noticeboard_" + std::to_string(getpid()));
        fs::create_directories(folder_);
        fs::current_path(folder_);
        fillPageViewerResources();
        nextDownloadNumber = 0;
        service.onMessage = [this](Message& m) {
            auto* c = dynamic_cast<CrequestChunk*>(&m);
            if (c == nullptr) return false;
            requested = c->url.text();
            for (const std::string& part : {std::string(kPage), std::string()}) {
                PloadChunk chunk{c->chunk, DataBlock(part.data(), std::int32_t(part.size())),
                                 std::int32_t(part.size())};
                service.send(chunk);
            }
            return true;
        };
    }
    void TearDown() override {
        BoardFixture::TearDown();
        clearPageViewerResources();
        fs::remove_all(folder_);
    }
    void closeScreens() override { phase.reset(); }

    void open() {
        phase = std::make_unique<NoticeBoard>(rig.owner().address());
        pumpAll(30);
    }
    // One tick of the timer: the clock moves on and the API's pump delivers the alarm.
    void tick() {
        clock.advance(NoticeBoard::kTickSeconds);
        pumpAll(6);
    }

    std::unique_ptr<NoticeBoard> phase;
    std::string requested;
    fs::path folder_;
};

TEST_F(NoticeBoardTest, TheWelcomePageComesFirst) {
    // A cache file an earlier run left behind is not shown with the new page.
    std::ofstream("$$000000.htm") << "<P>an old page</P>";
    open();
    ASSERT_NE(phase->welcome(), nullptr);
    EXPECT_EQ(phase->board(), nullptr);
    EXPECT_EQ(requested, Welcome::kPage);
    EXPECT_EQ(rig.owner().count(Mgrey::Kind), 0) << "its owner is a process";
    ASSERT_NE(phase->welcome()->viewer()->shownPage(), nullptr);
    std::ifstream cached("$$000000.htm");
    std::stringstream text;
    text << cached.rdbuf();
    EXPECT_EQ(text.str(), kPage);
    tick();
    EXPECT_NE(textOf(*phase->welcome(), "server_timef"), "");
    expectMatchesGolden(rig.shot("welcome"), "tests/screens/board/golden/welcome.png");
    // Keys go to the viewer only.
    play("key 257\n");
    EXPECT_EQ(rig.owner().count(Mkey::Kind), 0);
}

TEST_F(NoticeBoardTest, EachAlarmGivesOneTickAndOneNewAlarm) {
    open();
    EXPECT_EQ(routerT->pending(), 1);
    for (int i = 0; i < 3; ++i) {
        tick();
        EXPECT_EQ(routerT->pending(), 1);
    }
    // The tick reaches the newest screen and is not passed out of the phase.
    EXPECT_EQ(rig.owner().count(Mtime::Kind), 0);
}

TEST_F(NoticeBoardTest, TheWelcomePagesExitOpensTheBoard) {
    serveProposals(Board::kFid, {record(7, "CAROL", "CHESS")});
    open();
    play(kExit);
    pumpAll(30);
    EXPECT_EQ(phase->welcome(), nullptr);
    ASSERT_NE(phase->board(), nullptr);
    EXPECT_EQ(phase->board()->column(Board::Game)->GetCount(), 1);
    // The board's end is the phase's end.
    play("click 580 60\n");
    pumpAll();
    EXPECT_EQ(phase->board(), nullptr);
    EXPECT_EQ(rig.owner().count(Mnotice_end::Kind), 1);
    EXPECT_THAT(rig.owner().last(Mnotice_end::Kind), HasSubstr("[]"));
}

TEST_F(NoticeBoardTest, ALostConnectionAtTheExitEndsThePhase) {
    open();
    connectionLost = 1;
    play(kExit);
    pumpAll();
    EXPECT_EQ(phase->board(), nullptr);
    EXPECT_THAT(rig.owner().last(Mnotice_end::Kind), HasSubstr(Board::kConnectionLost));
}

TEST_F(NoticeBoardTest, ALostConnectionEndsTheWelcomePageOnTheNextTick) {
    open();
    connectionLost = 1;
    tick();
    EXPECT_EQ(phase->welcome(), nullptr);
    EXPECT_EQ(phase->board(), nullptr);
    EXPECT_THAT(rig.owner().last(Mnotice_end::Kind), HasSubstr(Board::kConnectionLost));
}

TEST_F(NoticeBoardTest, WhatThePhaseDoesNotTakeGoesToItsOwner) {
    serveProposals(Board::kFid, {});
    open();
    play(kExit);
    pumpAll(20);
    ASSERT_NE(phase->board(), nullptr);
    play("click 57 424\n");
    EXPECT_THAT(rig.owner().last(Mhelp::Kind),
                HasSubstr(std::to_string(phase->board()->address().value())));
    // The service goes away: the board notices on its next tick.
    serviceUnavailable = 1;
    tick();
    EXPECT_THAT(rig.owner().last(Mnotice_end::Kind), HasSubstr(Board::kUnavailable));
}

TEST_F(NoticeBoardTest, AWelcomePageThatLostItsConnectionStillShowsTheTime) {
    Welcome page(rig.owner().address());
    pumpAll(30);
    EXPECT_EQ(rig.owner().count(Mshow::Kind) + rig.owner().count(Mgrey::Kind), 0);
    connectionLost = 1;
    clock.advance(125);
    Mtime tick;
    rig.owner().send(tick, page.address());
    pumpAll();
    EXPECT_EQ(rig.owner().count(Mwelcome_continue::Kind), 1);
    EXPECT_EQ(textOf(page, "connect_timef"), "      0h    2m");
    EXPECT_EQ(textOf(page, "server_timef"), " Jun 20 14:32");
}

} // namespace
