// The lobby's lists: loading the room, the offers and the parameters, and
// every room announcement, in both roles; the chat window; the pictures.

#include "GoldenImage.h"
#include "LobbyFixture.h"

#include "screens/lobby/CandidateStatus.h"

#include <functional>

namespace lobbytest {
namespace {

using Rows = std::vector<std::string>;

// The opens are compared whole and in order: lists 7 and 8 go out under the proposal's number,
// 123, and list 9 under the name "proposal" with 123 as its argument. The pump comes first because
// the owner's messages are counted right after it.
TEST_F(LobbyTest, ShowOpensTheThreeListsOfTheProposal) {
    lobby = std::make_unique<Candidate>(rig.owner().address(), 123, "TANKS", "BOB", "NOW", "1-10",
                                        0, "N");
    rig.pump();
    EXPECT_EQ(rig.owner().count(Mgrey::Kind), 1);
    EXPECT_EQ(calls, (Rows{"open 1 7 123 []", "open 13 8 123 []", "open 6 9 proposal [123]"}));
    calls.clear();
    // An answered open is followed by one read of that same list. Lists 7 and 9 have had no answer
    // yet, so they must not be read.
    Aopen o(8, 1, 0);
    send(o);
    EXPECT_EQ(calls, (Rows{"read 8"}));
    calls.clear();
    lobby.reset();
    rig.pump();
    EXPECT_EQ(calls, (Rows{"close 7", "close 8", "close 9"}));
    EXPECT_EQ(rig.owner().count(Mrestore::Kind), 1);
    // A game's values still being read are closed with the lobby.
    open(false);
    // One record and the end of list 9 are enough to start a check: the lobby then opens list 15
    // for the values TANKS offers for MAP. That open is never answered here, so list 15 is still
    // pending when the lobby goes.
    parameter p{};
    std::strcpy(p.name, "MAP");
    sendRecord(9, p);
    endList(9);
    EXPECT_EQ(calls.back(), "open 6 15 game [TANKS,MAP]");
    calls.clear();
    lobby.reset();
    // No pump runs between the reset and this check, so the closes must be made while the lobby is
    // being destroyed.
    EXPECT_EQ(calls, (Rows{"close 7", "close 8", "close 9", "close 15"}));
}

// The names are compared in order, the role's own buttons first and the shared ones after them.
// "yup" and "ydown" each stand twice because there are two pairs of arrows with the same names.
TEST_F(LobbyTest, TheButtonsOfEachRole) {
    const Rows common{"bwithup", "cv",    "bnotiup", "yup",  "ydown",
                      "yup",     "ydown", "help",    "news", "parl"};
    auto with = [&](Rows first) {
        first.insert(first.end(), common.begin(), common.end());
        return first;
    };
    open(true, "A");
    EXPECT_EQ(buttonNames(), with({"start", "accept", "reject", "setup"}));
    // Join depends on the mode as well as the role: A and M offer it. The modes below, an unknown
    // letter and an empty one among them, leave only the challenge.
    for (const char* mode : {"A", "M"}) {
        open(false, mode);
        EXPECT_EQ(buttonNames(), with({"challenge", "join"})) << mode;
    }
    for (const char* mode : {"N", "I", "X", ""}) {
        open(false, mode);
        EXPECT_EQ(buttonNames(), with({"challenge"})) << mode;
    }
}

TEST_F(LobbyTest, ARoomPlayerAndAnOfferShowOnce) {
    open(false);
    addUser("BOB", 'L');
    addOffer("BOB", 'P', 'O');
    // Found first in the offers, a player keeps the offer's mark until the room lists him.
    addOffer("CAT", 'A', 'O');
    EXPECT_EQ(room(), (Rows{"BOB Pending I", "CAT Accepted O"}));
    addUser("CAT", 'A');
    addUser("DAN", 'X');
    EXPECT_EQ(room(), (Rows{"BOB Pending I", "CAT Accepted I", "DAN Unknown I"}));
    // Each record asks for the next; the end of a list asks for nothing.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "read 7"), 3);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "read 8"), 2);
    calls.clear();
    endList(7);
    endList(8);
    EXPECT_TRUE(calls.empty());
}

// Letters are matched by case, so 'a' is not 'A'; it falls to "Unknown" just as 0 does.
TEST_F(LobbyTest, StatusNames) {
    struct {
        char letter;
        const char* name;
    } names[] = {{'A', "Accepted"}, {'L', "Lurking"}, {'P', "Pending"},
                 {'R', "Rejected"}, {'a', "Unknown"}, {0, "Unknown"}};
    for (auto& n : names)
        EXPECT_STREQ(candidateStatusName(n.letter), n.name) << n.letter;
}

// One announcement and what the lobby shows and sends on afterwards.
struct Step {
    // A maker rather than a message: the table is built from an initializer list, which copies its
    // steps, and a unique_ptr cannot be copied.
    std::function<std::unique_ptr<Message>()> message;
    Rows room;
    int forwarded;      // the kind the owner gets unchanged, 0 for none
    const char* notice; // the Mdisperror text at level 0, "" for none
};

// M is named by the caller and the argument types are deduced. The lambda keeps its own copies,
// since the String temporaries in the table are gone by the time the step runs.
template <class M, class... A>
std::function<std::unique_ptr<Message>()> make(A... args) {
    return [=] { return std::unique_ptr<Message>(new M(args...)); };
}

class Announcements : public LobbyTest {
protected:
    // The steps share one lobby, so each expected room is the result of all the steps before it; a
    // step added or moved changes the rows of those that follow. Only the owner is cleared each
    // time, so that a forwarded message or a notice counts for its own step alone.
    void run(const std::vector<Step>& steps) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            rig.owner().clear();
            std::unique_ptr<Message> m = steps[i].message();
            send(*m);
            EXPECT_EQ(room(), steps[i].room) << "step " << i;
            int forwarded = 0;
            for (int kind : {Aoffer::Kind, Aselect::Kind, Adeselect::Kind, Aaccept::Kind,
                             Areject::Kind, Aretraction::Kind, Aleft::Kind, Aarrived::Kind})
                if (rig.owner().count(kind) > 0) forwarded = kind;
            EXPECT_EQ(forwarded, steps[i].forwarded) << "step " << i;
            std::string notice = lastError();
            if (*steps[i].notice == '\0') {
                EXPECT_EQ(notice, "") << "step " << i;
            } else {
                EXPECT_NE(notice.find(steps[i].notice), std::string::npos)
                    << "step " << i << notice;
                EXPECT_TRUE(notice.ends_with(",0]")) << notice; // level 0
            }
        }
    }
};

// kId is this lobby's proposal and 6 is another one. Announcements for 6 never change the room,
// though an offer or a selection is still passed to the owner. For kId, a name not yet listed gets
// a row, as EVE does when deselected, but a retraction adds none for ZED. Notices appear only when
// the answer concerns ANN herself, or when the game is withdrawn.
TEST_F(Announcements, InTheLobbyOfAnotherPlayer) {
    open(false); // the user ANN; BOB proposed
    const char* accepted = "Your offer to play has been accepted";
    const char* rejected = "Your offer to play has been rejected";
    run({
        {make<Aarrived>(1, 0, String("BOB")), {"BOB Lurking I"}, 0, ""},
        {make<Aarrived>(1, 0, String("BOB")), {"BOB Lurking I"}, 0, ""},
        {make<Aoffer>(kId, String("CAT")), {"BOB Lurking I", "CAT Pending I"}, 0, ""},
        {make<Aoffer>(6, String("DAN")), {"BOB Lurking I", "CAT Pending I"}, Aoffer::Kind, ""},
        {make<Aselect>(kId, String("CAT")), {"BOB Lurking I", "CAT Accepted I"}, 0, ""},
        {make<Aselect>(kId, String("ANN")),
         {"BOB Lurking I", "CAT Accepted I", "ANN Accepted O"},
         Aselect::Kind,
         ""},
        {make<Aselect>(6, String("ANN")),
         {"BOB Lurking I", "CAT Accepted I", "ANN Accepted O"},
         Aselect::Kind,
         ""},
        {make<Adeselect>(kId, String("EVE")),
         {"BOB Lurking I", "CAT Accepted I", "ANN Accepted O", "EVE Rejected O"},
         0,
         ""},
        {make<Adeselect>(6, String("CAT")),
         {"BOB Lurking I", "CAT Accepted I", "ANN Accepted O", "EVE Rejected O"},
         0,
         ""},
        {make<Areject>(kId, String("ANN")),
         {"BOB Lurking I", "CAT Accepted I", "ANN Rejected O", "EVE Rejected O"},
         0,
         rejected},
        {make<Aaccept>(kId, String("ANN")),
         {"BOB Lurking I", "CAT Accepted I", "ANN Accepted O", "EVE Rejected O"},
         0,
         accepted},
        {make<Aaccept>(kId, String("FAY")),
         {"BOB Lurking I", "CAT Accepted I", "ANN Accepted O", "EVE Rejected O", "FAY Accepted I"},
         0,
         ""},
        {make<Areject>(kId, String("GUS")),
         {"BOB Lurking I", "CAT Accepted I", "ANN Accepted O", "EVE Rejected O", "FAY Accepted I",
          "GUS Rejected I"},
         0,
         ""},
        {make<Aaccept>(6, String("ANN")),
         {"BOB Lurking I", "CAT Accepted I", "ANN Accepted O", "EVE Rejected O", "FAY Accepted I",
          "GUS Rejected I"},
         0,
         ""},
        // Lurkers go; players with an offer stay, marked out.
        {make<Aleft>(1, String("BOB"), String("gone")),
         {"CAT Accepted I", "ANN Accepted O", "EVE Rejected O", "FAY Accepted I", "GUS Rejected I"},
         0,
         ""},
        {make<Aleft>(1, String("CAT"), String("gone")),
         {"CAT Accepted O", "ANN Accepted O", "EVE Rejected O", "FAY Accepted I", "GUS Rejected I"},
         0,
         ""},
        {make<Aleft>(1, String("ZED"), String("gone")),
         {"CAT Accepted O", "ANN Accepted O", "EVE Rejected O", "FAY Accepted I", "GUS Rejected I"},
         0,
         ""},
        {make<Aretraction>(kId, String("FAY")),
         {"CAT Accepted O", "ANN Accepted O", "EVE Rejected O", "FAY Lurking I", "GUS Rejected I"},
         0,
         ""},
        {make<Aretraction>(kId, String("ZED")),
         {"CAT Accepted O", "ANN Accepted O", "EVE Rejected O", "FAY Lurking I", "GUS Rejected I"},
         0,
         ""},
        {make<Aretraction>(6, String("GUS")),
         {"CAT Accepted O", "ANN Accepted O", "EVE Rejected O", "FAY Lurking I", "GUS Rejected I"},
         0,
         ""},
        {make<Acancel>(),
         {"CAT Accepted O", "ANN Accepted O", "EVE Rejected O", "FAY Lurking I", "GUS Rejected I"},
         0,
         ""},
        {make<Awithdrawn>(),
         {"CAT Accepted O", "ANN Accepted O", "EVE Rejected O", "FAY Lurking I", "GUS Rejected I"},
         0,
         "This game has been cancelled by the proposer"},
    });
}

// The proposer's owner gets each offer, even DAN's for proposal 6, while only CAT's for kId
// reaches the room. The two endings swap roles: Acancel brings the notice here and Awithdrawn is
// silent, the reverse of the other player's lobby.
TEST_F(Announcements, InTheProposersLobby) {
    open(true); // the user ANN proposed
    run({
        {make<Aoffer>(kId, String("CAT")), {"CAT Pending I"}, Aoffer::Kind, ""},
        {make<Aoffer>(6, String("DAN")), {"CAT Pending I"}, Aoffer::Kind, ""},
        {make<Aselect>(kId, String("CAT")), {"CAT Accepted I"}, 0, ""},
        {make<Awithdrawn>(), {"CAT Accepted I"}, 0, ""},
        {make<Acancel>(), {"CAT Accepted I"}, 0, "Game has been cancelled by you"},
    });
}

TEST_F(LobbyTest, AParameterIsSetOnlyWhenListed) {
    captureTrace();
    open(false);
    loadParameters({{"MAP", "DESERT"}, {"ROUNDS", "3"}}, {{"DESERT", "FOREST"}, {"1", "3", "5"}});
    // 5 is among the values offered for ROUNDS, so the change is taken and shows in row 1. SPEED
    // has no row: it must leave both boxes as they were and add only a line to the trace.
    Asetparam set(String("ROUNDS"), String("5"));
    send(set);
    Asetparam unknown(String("SPEED"), String("9"));
    send(unknown);
    EXPECT_EQ(box("valuelb")->GetField(0), std::string("DESERT"));
    EXPECT_EQ(box("valuelb")->GetField(1), std::string("5"));
    EXPECT_EQ(box("parameterlb")->GetCount(), 2);
    EXPECT_NE(traceText().find("Candidate::Service Unexpected case in Asetparam"),
              std::string::npos);
}

TEST_F(LobbyTest, TheChatKeepsItsNewestLines) {
    open(false);
    ListBox* names = list("namesb");
    ListBox* texts = list("messagesb");
    int lines = names->GetLines();
    ASSERT_EQ(lines, 4);
    // One message more than there are lines: P0 to P4 go into four lines, P0 drops off the top,
    // and row 0 then holds P1. Names and texts must scroll together to stay paired.
    for (int i = 0; i <= lines; ++i) {
        Amessage m(String(("P" + std::to_string(i)).c_str()),
                   String(("text " + std::to_string(i)).c_str()));
        send(m);
    }
    for (int i = 0; i < lines; ++i) {
        EXPECT_EQ(names->GetField(i), "P" + std::to_string(i + 1));
        EXPECT_EQ(texts->GetField(i), "text " + std::to_string(i + 1));
    }
    // A text longer than a line is cut by the list.
    std::string longText(100, 'x');
    Amessage m(String("Q"), String(longText.c_str()));
    send(m);
    // The newest message is always in the last line, row 3 here. The 100 characters must be more
    // than the list is wide, or nothing would be cut.
    EXPECT_EQ(std::string(texts->GetField(lines - 1)).size(), std::size_t(texts->width));
}

// A lobby with players, parameters and a chat, as each role sees it.
class Pictures : public LobbyTest {
protected:
    // Call it after open, since the records go to the lobby's lists. Both pictures are drawn from
    // this data, so a change here changes both golden images. The cursor is hidden last to keep it
    // out of the shot.
    void fill() {
        addUser("BOB", 'L');
        addOffer("CAT", 'P', 'I');
        addOffer("DAN", 'A', 'O');
        loadParameters({{"MAP", "DESERT"}, {"ROUNDS", "3"}}, {{"DESERT"}, {"3"}});
        Amessage a(String("CAT"), String("Hello, anyone for a game?"));
        send(a);
        Amessage b(String("ANN"), String("Yes, the desert map please"));
        send(b);
        rig.hideCursor();
    }
};

TEST_F(Pictures, TheProposersLobby) {
    open(true);
    fill();
    expectMatchesGolden(rig.shot("lobby_proposer"),
                        "tests/screens/lobby/golden/lobby_proposer.png");
}

TEST_F(Pictures, AnotherPlayersLobby) {
    // Mode A is one of those that offer join, so this picture shows that button beside the
    // challenge.
    open(false, "A");
    fill();
    expectMatchesGolden(rig.shot("lobby_player"), "tests/screens/lobby/golden/lobby_player.png");
}

} // namespace
} // namespace lobbytest
