// The search key: the filter texts read back into keys, the choosers'
// answers, and the date rules (a range's end in the next year, two-digit
// years), as one table.

#include "screens/board/SearchKey.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char* game;
    const char* proposer;
    const char* time;
    const char* skill;
    int clubFlag;
    int year; // the service year, counted from 1900
    const char* key;
    int flagSent;
};

const KeyCase kKeys[] = {
    {"ALL", "ANYONE", "NOW", "1-10", 0, 96, "JOE,NOW,1,10,*,*,*", 0},
    {"X1", "LIONS", "20/12 05/01", "3-7", 1, 96, "JOE,20/12/96,05/01/97,3,7,X1,*,LIONS", 1},
    {"ALL", "BOB", "TODAY", "2-9", 0, 125, "JOE,TODAY,2,9,*,BOB,*", 0},
    // Typed as a nickname, ANYONE is anyone.
    {"ALL", "ANYONE", "NOW", "1-10", 1, 125, "JOE,NOW,1,10,*,*,*", 0},
    // From 2000 on the year keeps two digits.
    {"CHESS", "ANYONE", "20/12 05/01", "1-10", 0, 100, "JOE,20/12/00,05/01/01,1,10,CHESS,*,*", 0},
    {"CHESS", "ANYONE", "01/03 31/03", "1-10", 0, 125, "JOE,01/03/25,31/03/25,1,10,CHESS,*,*", 0},
    // An end on the start's day stays in its year; one day earlier rolls over.
    {"ALL", "ANYONE", "05/03 05/03", "1-10", 0, 125, "JOE,05/03/25,05/03/25,1,10,*,*,*", 0},
    {"ALL", "ANYONE", "05/03 04/03", "1-10", 0, 125, "JOE,05/03/25,04/03/26,1,10,*,*,*", 0},
    {"ALL", "ANYONE", "31/12 01/01", "1-10", 0, 199, "JOE,31/12/99,01/01/00,1,10,*,*,*", 0},
    // 31 February is sent as chosen.
    {"ALL", "ANYONE", "31/02 01/03", "1-10", 0, 125, "JOE,31/02/25,01/03/25,1,10,*,*,*", 0},
};

TEST(SearchKey, FromTheFilterTexts) {
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(std::string(c.time) + " " + c.proposer);
        SearchKey k = SearchKey::fromTexts(c.game, c.proposer, c.time, c.skill, c.clubFlag, c.year);
        std::string key, error;
        ASSERT_TRUE(k.build("JOE", c.time, key, &error)) << error;
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(k.clubFlag(), c.flagSent);
    }
}

TEST(SearchKey, EveryDateFitsItsFieldWhole) {
    EXPECT_EQ(filterDate(5, 3, 125), "05/03/25");
    EXPECT_EQ(filterDate(5, 3, 69), "05/03/69");
    EXPECT_EQ(filterDate(5, 3, 100), "05/03/00");
    EXPECT_EQ(filterDate(31, 12, 1099), "31/12/99");
}

TEST(SearchKey, TheChoosersGiveTheKeyTheTextsGive) {
    // The form opened and searched at once gives the key it gives after the
    // choosers answered with the same choices.
    SearchKey chosen;
    EXPECT_EQ(chosen.chooseGame(false, "X1"), "X1");
    EXPECT_EQ(chosen.chooseProposer("", "LIONS"), "LIONS");
    EXPECT_EQ(chosen.chooseSkill(3, 7), "3-7");
    std::string time = chosen.chooseTime(false, false, 20, 11, 5, 0, 96);
    EXPECT_EQ(time, "20/12 05/01");
    SearchKey read = SearchKey::fromTexts("X1", "LIONS", time.c_str(), "3-7", 1, 96);
    std::string a, b;
    ASSERT_TRUE(chosen.build("JOE", time.c_str(), a, nullptr));
    ASSERT_TRUE(read.build("JOE", time.c_str(), b, nullptr));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, "JOE,20/12/96,05/01/97,3,7,X1,*,LIONS");
}

TEST(SearchKey, ChooserAnswers) {
    SearchKey k;
    EXPECT_EQ(k.chooseGame(true, "X1"), "ALL");
    EXPECT_EQ(k.gameKey, "*");
    // A typed player wins over a selected club.
    EXPECT_EQ(k.chooseProposer("BOB", "LIONS"), "BOB");
    EXPECT_EQ(k.playerKey, "BOB");
    EXPECT_EQ(k.clubKey, "*");
    EXPECT_EQ(k.chooseProposer("ANYONE", ""), "ANYONE");
    EXPECT_EQ(k.playerKey, "*");
    EXPECT_EQ(k.chooseTime(false, true, 1, 0, 2, 0, 125), "TODAY");
    EXPECT_TRUE(k.fromDate.empty());
    EXPECT_EQ(k.chooseTime(true, true, 1, 0, 2, 0, 125), "NOW");
    std::string key;
    ASSERT_TRUE(k.build("JOE", "NOW", key, nullptr));
    EXPECT_EQ(key, "JOE,NOW,1,10,*,*,*");
}

TEST(SearchKey, ACommaInAnyPartIsRefused) {
    SearchKey k;
    k.chooseProposer("BOB,X", "");
    std::string key = "old", error;
    EXPECT_FALSE(k.build("JOE", "NOW", key, &error));
    EXPECT_EQ(error, kCommaInFilter);
    EXPECT_TRUE(key.empty());
    SearchKey club;
    club.chooseProposer("", "A,B");
    EXPECT_FALSE(club.build("JOE", "NOW", key, nullptr));
}

TEST(SearchKey, TheBoardAndDiaryKeys) {
    EXPECT_EQ(defaultBoardKey("JOE"), "JOE,NOW,1,10,*,*,*");
    EXPECT_EQ(diaryKey("JOE"), "JOE,MYDIARY");
}

} // namespace
