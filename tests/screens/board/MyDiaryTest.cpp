// The diary: its own list on its own file id in the board's columns, the
// actions it shares with the board, and what it leaves to the board.

#include "BoardFixture.h"

#include "screens/board/Board.h"
#include "screens/board/MyDiary.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Each string is a script for play(): one click at an x and y position. The positions follow the
// screen's layout, so moving a button there means changing its script here.
constexpr const char* kRedo = "click 360 309\n";
constexpr const char* kNotice = "click 80 297\n";
constexpr const char* kQuit = "click 580 60\n";
constexpr const char* kHelp = "click 57 424\n";

// The diary is built either by the test itself through open(), or by a Board that holds it as a
// child. In the second case the diary pointer stays empty and the tests reach the screen through
// board->child<MyDiary>().
class MyDiaryTest : public BoardFixture {
protected:
    // Either pointer may be empty here, and reset() on an empty pointer does nothing, so a test
    // may open one screen, both or none.
    void closeScreens() override {
        diary.reset();
        board.reset();
    }
    // The rig's owner is the diary's parent, so whatever the diary passes on can be counted there.
    void open() {
        diary = std::make_unique<MyDiary>(rig.owner().address());
        pumpAll();
    }

    std::unique_ptr<Board> board;
    std::unique_ptr<MyDiary> diary;
};

TEST_F(MyDiaryTest, ReadsTheUsersDiaryOnItsOwnFileId) {
    open();
    EXPECT_EQ(rig.owner().count(Mgrey::Kind), 1);
    EXPECT_EQ(diary->searchKey(), "JOE,MYDIARY");
    const NbMessage* o = service.lastRequest(Popen);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->u.open.fid, MyDiary::kFid);
    EXPECT_STREQ(o->u.open.name, "registry/proposal");
    EXPECT_STREQ(o->u.open.filter, "JOE,MYDIARY");
    // EVE's row counts as well as JOE's, giving 2: the diary shows what the list brings and leaves
    // the choice of rows to the filter it sent.
    list(MyDiary::kFid, {&offer(3, "JOE", "GOLF"), &offer(4, "EVE", "GOLF")});
    EXPECT_EQ(diary->column(MyDiary::Game)->GetCount(), 2);
    EXPECT_EQ(textOf(*diary, "total"), "2");
}

TEST_F(MyDiaryTest, AnEmptyDiaryShowsZeroWhenTheListCloses) {
    open();
    EXPECT_EQ(textOf(*diary, "total"), "") << "its show does not set the total";
    list(MyDiary::kFid, {});
    EXPECT_EQ(textOf(*diary, "total"), "0");
    EXPECT_EQ(displayContext->display->cursorKind, kCursorPointer);
}

TEST_F(MyDiaryTest, ARefreshWhileLoadingKeepsTheRows) {
    open();
    // The open is answered and one row delivered, but nothing closes the list, so the diary is
    // still loading when the click comes.
    Aopen opened(MyDiary::kFid, 1, 0);
    answer(opened);
    deliver(MyDiary::kFid, offer(3, "JOE", "GOLF"));
    play(kRedo);
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind), HasSubstr("Search in progress"));
    EXPECT_EQ(diary->column(MyDiary::Game)->GetCount(), 1);
}

TEST_F(MyDiaryTest, CannotQuitAndPassesTheTickAndOffersOn) {
    open();
    play(kQuit);
    EXPECT_EQ(rig.owner().count(Mboard_quit::Kind), 0);
    EXPECT_EQ(rig.owner().count(Mcallback::Kind), 0);
    play(kHelp);
    EXPECT_THAT(rig.owner().last(Mhelp::Kind), HasSubstr(std::to_string(diary->address().value())));
    // The tick goes straight to the diary's address and the offer comes as a service answer. A
    // count of one for each at the owner shows that the diary passes both on, and does so once.
    Mtime tick;
    rig.owner().send(tick, diary->address());
    Aoffer offered(3, "BOB");
    answer(offered);
    EXPECT_EQ(rig.owner().count(Mtime::Kind), 1);
    EXPECT_EQ(rig.owner().count(Aoffer::Kind), 1);
    play(kNotice);
    EXPECT_EQ(rig.owner().count(Mmydiary_notice::Kind), 1);
}

TEST_F(MyDiaryTest, OverTheBoardAndBackToIt) {
    // Both lists are served before the board is built, because its search goes out during the
    // first pump. The sizes differ, two and one, so a mix-up of the two lists would show in the
    // counts.
    serveProposals(Board::kFid, {record(7, "CAROL", "CHESS"), record(9, "BOB", "RACER")});
    serveProposals(MyDiary::kFid, {record(3, "JOE", "GOLF", "05/07/25 18:00:00")});
    board = std::make_unique<Board>(rig.owner().address());
    pumpAll(40);
    ASSERT_EQ(board->column(Board::Game)->GetCount(), 2);
    play("click 350 403\n");
    pumpAll(40);
    ASSERT_NE(board->child<MyDiary>(), nullptr);
    EXPECT_EQ(board->child<MyDiary>()->column(MyDiary::Game)->GetCount(), 1);
    expectMatchesGolden(rig.shot("mydiary"), "tests/screens/board/golden/mydiary.png");
    EXPECT_EQ(board->column(Board::Game)->GetCount(), 2) << "the board's rows are its own";
    // Counted while the diary is up, so the diary's own open is already included and the one added
    // later can only be the board's new search.
    int opens = service.countNb(Popen);
    play(kNotice);
    pumpAll(40);
    EXPECT_EQ(board->child<MyDiary>(), nullptr);
    EXPECT_EQ(service.countNb(Popen), opens + 1) << "the board searches again";
    EXPECT_EQ(board->column(Board::Game)->GetCount(), 2);
}

TEST_F(MyDiaryTest, MyDetailsOpensTheFormOnTheUsersOwnRecordUntilItEnds) {
    open();
    play("click 95 326\n");
    pumpAll();
    ASSERT_NE(diary->details(), nullptr);
    const NbMessage* find = service.lastRequest(Pfind);
    ASSERT_NE(find, nullptr) << "the form reads the user's record";
    // The form's end is sent by hand, as the form would report it. The diary must drop the form
    // and not pass the message on.
    Mregister_end done;
    rig.owner().send(done, diary->address());
    pumpAll();
    EXPECT_EQ(diary->details(), nullptr);
    EXPECT_EQ(rig.owner().count(Mregister_end::Kind), 0) << "the diary keeps the form's end";
}

TEST_F(MyDiaryTest, ADiaryClosedWhileItsListLoadsLeavesItsFileIdFree) {
    holdOpens();
    serveProposals(MyDiary::kFid, {record(3, "JOE", "GOLF")});
    open();
    diary.reset();
    pumpAll();
    // Destroying the diary does not clear the entry, since its open is still unanswered. This
    // check makes sure the test really reached that state; otherwise the null check after the
    // release would prove nothing.
    ASSERT_NE(fidTable[MyDiary::kFid].browser, nullptr) << "still waiting for its open";
    releaseOpens();
    pumpAll(20);
    EXPECT_EQ(fidTable[MyDiary::kFid].browser, nullptr);
    // The next diary reads its list.
    open();
    pumpAll(20);
    EXPECT_EQ(diary->column(MyDiary::Game)->GetCount(), 1);
}

} // namespace
