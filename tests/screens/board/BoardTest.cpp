// The notice board: its first search, the list in parallel columns, the
// clocks and the connection watch on the tick, the lamps, and its children.

#include "BoardFixture.h"

#include "platform/core/Clock.h"
#include "screens/board/Board.h"
#include "ui/Field.h"
#include "ui/ScrollBox.h"

namespace {

class BoardTest : public BoardFixture {
protected:
    void closeScreens() override { board.reset(); }

    void open() {
        board = std::make_unique<Board>(rig.owner().address());
        rig.pump();
    }
    std::string line(int column, int row) {
        const char* t = board->column(column)->GetField(row);
        return t != nullptr ? t : "(none)";
    }

    std::unique_ptr<Board> board;
};

TEST_F(BoardTest, ListsTheProposalsOfItsFirstSearch) {
    open();
    EXPECT_EQ(board->searchKey(), "JOE,NOW,1,10,*,*,*");
    proposal& a = offer(7, "CAROL", "CHESS");
    proposal& b = offer(9, "BOB", "RACER", "05/07/25 18:00:00");
    std::strcpy(b.ladder, "FAST");
    b.number = 4;
    b.minskill = 3;
    b.maxskill = 8;
    b.online = 'O';
    b.parlomexcompliant = 'N';
    list(Board::kFid, {&a, &b});
    ASSERT_EQ(board->column(Board::Game)->GetCount(), 2);
    EXPECT_EQ(line(Board::Kind, 1), "L");
    EXPECT_EQ(line(Board::Game, 1), "RACER");
    EXPECT_EQ(line(Board::Presence, 1), "O");
    EXPECT_EQ(line(Board::Proposer, 1), "BOB");
    EXPECT_EQ(line(Board::Start, 1), "05/07/25 18:00:00");
    EXPECT_EQ(line(Board::Places, 1), "4");
    EXPECT_EQ(line(Board::Skill, 1), "3-8");
    EXPECT_EQ(line(Board::Id, 1), "9");
    EXPECT_EQ(line(Board::PlayMode, 1), "N");
    EXPECT_EQ(line(Board::Kind, 0), "F");
    expectMatchesGolden(rig.shot("board"), "tests/screens/board/golden/board.png");
}

} // namespace
