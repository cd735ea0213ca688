// The player CV: the find it sends, what it shows, and OK at any time.

#include "BoardFixture.h"

#include "screens/board/PlayerCV.h"

#include <gmock/gmock.h>

namespace {

constexpr const char* kOk = "click 357 293\n";

// Opening the dialog sends its find at once, so a test sets the service's behaviour first and
// calls open() afterwards. AnAnswerOfAnotherTableShowsNothing instead holds the find back and
// delivers an answer by hand.
class PlayerCVTest : public BoardFixture {
protected:
    void closeScreens() override { screen.reset(); }
    void open(const char* nickname) {
        screen = std::make_unique<PlayerCV>(rig.owner().address(), nickname);
        pumpAll();
    }
    // The service answers the find with this record.
    void answerFinds(const player& p) {
        // The record is copied into the fixture because the handler runs later, during the pump,
        // and captures only this.
        found_ = p;
        service.onRequest = [this](const NbMessage& nb) {
            // A find on another table is left alone, so it cannot be answered with a player
            // record.
            if (nb.type != Pfind || std::strcmp(nb.u.obj.object, "player") != 0) return false;
            service.sendRecord(Rfind, "player", &found_);
            return true;
        };
    }
    std::string cvLine(int i) {
        // GetField() may give null for a line, and a std::string must not be built from null, so
        // such a line reads as empty.
        const char* t = textBoxNamed(*screen, "cv")->GetField(i);
        return t != nullptr ? t : "";
    }

    // The service takes the find and does not answer.
    void answerNothing() {
        service.onRequest = [](const NbMessage& nb) { return nb.type == Pfind; };
    }

    std::unique_ptr<PlayerCV> screen;
    player found_{};
};

TEST_F(PlayerCVTest, ShowsTheNicknameAndTheCvLineByLine) {
    player p{};
    std::strcpy(p.nickname, "CAROL");
    std::strcpy(p.cv, "Club captain.\nLikes long games.");
    answerFinds(p);
    open("CAROL");
    player asked{};
    ASSERT_TRUE(lastRecord(Pfind, TablePlayer, asked));
    EXPECT_STREQ(asked.nickname, "CAROL");
    // The find names the player and carries no password.
    EXPECT_STREQ(asked.password, "");
    EXPECT_EQ(textOf(*screen, "name"), "CAROL");
    EXPECT_EQ(cvLine(0), "Club captain.");
    EXPECT_EQ(cvLine(1), "Likes long games.");
    expectMatchesGolden(rig.shot("playercv"), "tests/screens/board/golden/playercv.png");
    play(kOk);
    EXPECT_EQ(rig.owner().count(Mplayercv_ok::Kind), 1);
}

TEST_F(PlayerCVTest, AnEmptyCvSaysSo) {
    player p{};
    std::strcpy(p.nickname, "DAVE");
    answerFinds(p);
    open("DAVE");
    EXPECT_EQ(cvLine(0), PlayerCV::kNoCv);
}

TEST_F(PlayerCVTest, ALongNicknameIsSentCutToTwentyCharacters) {
    // Of the 26 letters the first 20, A to T, go out.
    open("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    player asked{};
    ASSERT_TRUE(lastRecord(Pfind, TablePlayer, asked));
    EXPECT_STREQ(asked.nickname, "ABCDEFGHIJKLMNOPQRST");
}

TEST_F(PlayerCVTest, ARefusalIsShownAndTheDialogStaysUntilOk) {
    service.onRequest = [this](const NbMessage& nb) {
        if (nb.type != Pfind) return false;
        service.sendError("There is no such player");
        return true;
    };
    open("NOBODY");
    EXPECT_THAT(rig.owner().last(Mdisperror::Kind),
                ::testing::HasSubstr("There is no such player"));
    EXPECT_EQ(displayContext->display->cursorKind, kCursorPointer);
    // No record came, so the name stays empty, although the cursor is already back to the pointer.
    EXPECT_EQ(textOf(*screen, "name"), "");
    play(kOk);
    EXPECT_EQ(rig.owner().count(Mplayercv_ok::Kind), 1);
}

TEST_F(PlayerCVTest, OkBeforeTheAnswerCloses) {
    answerNothing();
    open("CAROL");
    EXPECT_EQ(displayContext->display->cursorKind, kCursorWait);
    // OK is taken even while the find is unanswered, unlike the proposal composer, which ignores
    // clicks during its wait.
    play(kOk);
    EXPECT_EQ(rig.owner().count(Mplayercv_ok::Kind), 1);
}

TEST_F(PlayerCVTest, AnAnswerOfAnotherTableShowsNothing) {
    answerNothing();
    open("CAROL");
    club c{};
    std::strcpy(c.name, "LIONS");
    // The answer is a find, but of the club table. It ends the wait, as the cursor shows, yet
    // nothing from it is displayed.
    Afind other("club", recordHandle(&c));
    answer(other);
    EXPECT_EQ(textOf(*screen, "name"), "");
    EXPECT_EQ(displayContext->display->cursorKind, kCursorPointer);
    // Pairs with recordHandle() and comes last, while c still exists.
    releaseRecord(&c);
}

} // namespace
