// The lobby's actions: refusals, every request against every answer, and the
// cases where a room notice used to be lost or sent with the wrong data.

#include "ErrorHost.h"
#include "LobbyFixture.h"

#include "framework/LoopbackRouter.h"

#include "service/ApiState.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"

#include <functional>
#include <map>

namespace lobbytest {
namespace {

using Rows = std::vector<std::string>;

class Actions : public LobbyTest {
protected:
    // A lobby with BOB (lurking) and ANN (the user) in the room and one parameter.
    void openWithRoom(bool proposer) {
        open(proposer);
        addUser("BOB");
        addUser("ANN");
        loadParameters({{"MAP", "DESERT"}}, {{"DESERT", "FOREST"}});
        calls.clear();
        rig.owner().clear();
    }
    // Makes a request of the kind as the user would, and checks what it wrote.
    void request(std::uint8_t kind) {
        switch (kind) {
        case Candidate::ChallengeRequest:
            play(kChallenge);
            break;
        case Candidate::RetractRequest:
        case Candidate::CancelRequest:
            play(kWithdraw);
            break;
        case Candidate::ChatRequest:
            type("hi", true);
            break;
        case Candidate::AcceptRequest:
            play(playerRow(0) + kAccept);
            break;
        case Candidate::RejectRequest:
            play(playerRow(0) + kReject);
            break;
        case Candidate::ParameterRequest: {
            play(parameterRow(0) + kSetup);
            Mparambox_ok ok(String("FOREST"));
            send(ok);
            break;
        }
        }
        ASSERT_EQ(lobby->waitingFor(), kind);
        calls.clear();
        rig.owner().clear();
    }
};

TEST_F(Actions, RefusedWithoutASelectionOrForOneself) {
    openWithRoom(true);
    struct {
        std::string script;
        const char* text;
    } cases[] = {
        {kAccept, "Select a nickname before pressing this button"},
        {kReject, "Select a player"},
        {kCv, "Select a Player"},
        {kSetup, "Select a Parameter"},
        {playerRow(1) + kAccept, "You cannot accept yourself"},
        {playerRow(1) + kReject, "You cannot reject yourself"},
    };
    for (auto& c : cases) {
        rig.owner().clear();
        play(c.script);
        EXPECT_NE(lastError().find(std::string("[") + c.text + ","), std::string::npos) << c.text;
        EXPECT_TRUE(lastError().ends_with(",1]")) << lastError();
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(lobby->waitingFor(), Candidate::NoRequest);
}

TEST_F(Actions, TheRecordsWritten) {
    struct {
        bool proposer;
        std::string script;
        const char* written;
    } cases[] = {
        {false, kChallenge, "create offer 5 ANN P -"},
        {false, kWithdraw, "delete offer 5 ANN P -"},
        {true, kWithdraw, "update proposal 5 W"},
        {true, playerRow(0) + kAccept, "update offer 5 BOB P A"},
        {true, playerRow(0) + kReject, "update offer 5 BOB P R"},
        {false, "", "create chat 5 ANN hello all"},
    };
    for (auto& c : cases) {
        openWithRoom(c.proposer);
        if (c.script.empty())
            type("hello all", true);
        else
            play(c.script);
        EXPECT_EQ(calls, (Rows{c.written}));
    }
    // An empty chat line writes nothing.
    openWithRoom(false);
    type("", true);
    EXPECT_TRUE(calls.empty());
    // The parameter box asks for the game's values of the selected parameter.
    openWithRoom(true);
    play(parameterRow(0) + kSetup);
    EXPECT_EQ(calls, (Rows{"open 6 10 game [TANKS,MAP]"}));
    calls.clear();
    Mparambox_ok ok(String("FOREST"));
    send(ok);
    EXPECT_EQ(calls, (Rows{"close 10", "update parameter 5 MAP FOREST"}));
}

// Every request against every answer: the room notice goes out only for the
// answer the request waits for; an answer that fits no request is traced.
TEST_F(Actions, EveryRequestAgainstEveryAnswer) {
    captureTrace();
    struct Made {
        std::uint8_t kind;
        bool proposer;
        std::int16_t answer;
        const char* notice;
    } made[] = {
        {Candidate::ChallengeRequest, false, Acreate::Kind, "pxOffer 5"},
        {Candidate::RetractRequest, false, Adelete::Kind, "pxRetract 5"},
        {Candidate::CancelRequest, true, Aupdate::Kind, "pxCancel"},
        {Candidate::ChatRequest, false, Acreate::Kind, "pxMessage ANN hi"},
        {Candidate::AcceptRequest, true, Aupdate::Kind, "pxAccept 5 BOB"},
        {Candidate::RejectRequest, true, Aupdate::Kind, "pxReject 5 BOB"},
        {Candidate::ParameterRequest, true, Aupdate::Kind, "pxSetParam MAP FOREST"},
    };
    const std::map<std::int16_t, const char*> names{
        {Acreate::Kind, "Acreate"}, {Adelete::Kind, "Adelete"}, {Aupdate::Kind, "Aupdate"}};
    for (const Made& m : made) {
        for (auto [kind, name] : names) {
            SCOPED_TRACE(std::to_string(m.kind) + " answered by " + name);
            openWithRoom(m.proposer);
            request(m.kind);
            std::unique_ptr<Message> answer;
            if (kind == Acreate::Kind) answer = std::make_unique<Acreate>(String("x"), 0);
            if (kind == Adelete::Kind) answer = std::make_unique<Adelete>(String("x"), 0);
            if (kind == Aupdate::Kind) answer = std::make_unique<Aupdate>(String("x"), 0);
            std::size_t traced = traceText().size();
            send(*answer);
            if (kind == m.answer) {
                EXPECT_EQ(calls, (Rows{m.notice}));
                EXPECT_EQ(lobby->waitingFor(), Candidate::NoRequest);
            } else {
                EXPECT_TRUE(calls.empty());
                EXPECT_EQ(lobby->waitingFor(), m.kind);
                EXPECT_NE(
                    traceText().find(std::string("Candidate:service:") + name + " unexpected case",
                                     traced),
                    std::string::npos);
            }
        }
        // What ends any request without its notice.
        struct Ends {
            const char* what;
            std::function<std::unique_ptr<Message>()> message;
            bool ends;
        } ends[] = {
            {"Aretract", [] { return std::make_unique<Aretract>(5); }, true},
            {"Merror", [] { return std::make_unique<Merror>(String("No such offer")); }, true},
            {"Aendplay", [] { return std::make_unique<Aendplay>(); }, true},
            {"own Aretraction", [] { return std::make_unique<Aretraction>(5, String("ANN")); },
             true},
            {"another's Aretraction",
             [] { return std::make_unique<Aretraction>(5, String("CAT")); }, false},
        };
        for (auto& e : ends) {
            SCOPED_TRACE(std::to_string(m.kind) + " then " + e.what);
            openWithRoom(m.proposer);
            request(m.kind);
            std::unique_ptr<Message> msg = e.message();
            send(*msg);
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(lobby->waitingFor(), e.ends ? std::uint8_t(Candidate::NoRequest) : m.kind);
            if (std::string(e.what) == "Merror") {
                std::string shown =
                    "[No such offer," + std::to_string(lobby->address().value()) + ",1]";
                EXPECT_TRUE(lastError().ends_with(shown)) << lastError();
            }
        }
    }
}

TEST_F(Actions, WhileARequestWaitsTheMouseDoesNothing) {
    openWithRoom(true);
    request(Candidate::AcceptRequest);
    play(kNotice + kStart + kReject + kHelp + playerRow(1));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(rig.owner().count(Mcandidate_notice::Kind), 0);
    EXPECT_EQ(rig.owner().count(Mhelp::Kind), 0);
    Aupdate done(String("offer"), 0);
    send(done);
    play(kNotice);
    EXPECT_EQ(rig.owner().count(Mcandidate_notice::Kind), 1);
}

// The data of a request is what it was when the user made it.
TEST_F(Actions, TheNoticeNamesThePlayerOfTheRecordWritten) {
    openWithRoom(true);
    request(Candidate::AcceptRequest);
    // BOB's lurking row goes (and with it the selection) before the answer.
    Aleft gone(1, String("BOB"), String("left"));
    send(gone);
    ASSERT_EQ(room(), (Rows{"ANN Lurking I"}));
    Aupdate done(String("offer"), 0);
    send(done);
    EXPECT_EQ(calls, (Rows{"pxAccept 5 BOB"}));
}

TEST_F(Actions, AnotherPlayersRetractionKeepsTheRequest) {
    openWithRoom(true);
    request(Candidate::RejectRequest);
    Aretraction other(kId, String("BOB"));
    send(other);
    EXPECT_EQ(lobby->waitingFor(), Candidate::RejectRequest);
    Aupdate done(String("offer"), 0);
    send(done);
    EXPECT_EQ(calls, (Rows{"pxReject 5 BOB"}));
}

TEST_F(Actions, EnterWhileARequestWaitsKeepsItAndTheText) {
    openWithRoom(false);
    request(Candidate::ChatRequest);
    // Typed after Enter: goes out with the next Enter, not with this answer.
    type(" there", true);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(lobby->waitingFor(), Candidate::ChatRequest);
    Acreate done(String("chat"), 0);
    send(done);
    EXPECT_EQ(calls, (Rows{"pxMessage ANN hi"}));
    EXPECT_STREQ(chatLine()->GetText(), " there");
    calls.clear();
    type("", true);
    EXPECT_EQ(calls, (Rows{"create chat 5 ANN  there"}));
}

// A refusal that comes while one of the lobby's notices is up goes through
// that error screen to the lobby, which ends its request: the lobby takes
// presses again once the user has read the refusal.
TEST_F(Actions, ARefusalBehindANoticeStillEndsTheRequest) {
    ErrorList answerErrors;
    LoopbackRouter answers("A", &answerErrors);
    routerA = &answers;
    {
        ErrorHost host(rig.owner().address());
        lobby =
            std::make_unique<Candidate>(host.address(), kId, "TANKS", "BOB", "NOW", "1-10", 0, "A");
        rig.pump();
        play(kChallenge);
        ASSERT_EQ(lobby->waitingFor(), Candidate::ChallengeRequest);
        Awithdrawn gone;
        send(gone);
        ASSERT_NE(host.error(), nullptr);
        // The service's refusal is posted to the newest answer port: the error screen's.
        Merror refused(String("This proposal has been withdrawn"));
        answers.send(&refused);
        rig.pump();
        EXPECT_EQ(lobby->waitingFor(), Candidate::NoRequest);
        EXPECT_EQ(host.shown(), (Rows{"This game has been cancelled by the proposer",
                                      "This proposal has been withdrawn"}));
        play("click 330 268\n");
        EXPECT_EQ(host.error(), nullptr) << "one continue, one error screen";
        play(kNotice);
        EXPECT_EQ(rig.owner().count(Mcandidate_notice::Kind), 1);
        lobby.reset();
        rig.pump();
    }
    routerA = nullptr;
}

// At Enter the line empties: a full line goes out as far as a chat record
// holds it and leaves no unsent tail; one that cannot leave stays.
TEST_F(Actions, EnterEmptiesTheChatLine) {
    openWithRoom(false);
    chatLine()->SetText(std::string(85, 'x').c_str());
    std::string full = chatLine()->GetText();
    ASSERT_FALSE(full.empty());
    std::string sent = full.substr(0, 80);
    type("", true);
    EXPECT_EQ(calls, (Rows{"create chat 5 ANN " + sent}));
    EXPECT_STREQ(chatLine()->GetText(), "");
    Acreate done(String("chat"), 0);
    send(done);
    EXPECT_EQ(calls.back(), "pxMessage ANN " + sent);
    EXPECT_STREQ(chatLine()->GetText(), "");

    openWithRoom(false);
    lobbyApi.create = [](int, const void*) {
        apiErrorText = apiOperationFailed;
        return -1;
    };
    type("hello", true);
    EXPECT_STREQ(chatLine()->GetText(), "hello");
    EXPECT_EQ(lobby->waitingFor(), Candidate::NoRequest);
}

// Every answer puts the pointer back, also a refusal while the lists load;
// the parameter's write leaves the cursor as it was.
TEST_F(Actions, TheCursorAfterAnswers) {
    auto cursor = [] { return displayContext->display->cursorKind; };
    open(false);
    ASSERT_EQ(cursor(), kCursorWait) << "the lists load";
    Merror refused(String("no such proposal"));
    send(refused);
    EXPECT_EQ(cursor(), kCursorPointer);

    openWithRoom(true);
    play(parameterRow(0) + kSetup);
    Mparambox_ok ok(String("FOREST"));
    send(ok);
    EXPECT_EQ(lobby->waitingFor(), Candidate::ParameterRequest);
    EXPECT_EQ(cursor(), kCursorPointer);
}

TEST_F(Actions, ARequestThatCannotLeaveIsShownAtOnce) {
    openWithRoom(false);
    lobbyApi.create = [](int, const void*) {
        apiErrorText = apiOperationFailed;
        return -1;
    };
    play(kChallenge);
    EXPECT_EQ(lobby->waitingFor(), Candidate::NoRequest);
    EXPECT_NE(lastError().find(apiOperationFailed), std::string::npos);
    // The lobby is not stuck: the way back still works.
    play(kNotice);
    EXPECT_EQ(rig.owner().count(Mcandidate_notice::Kind), 1);
}

TEST_F(Actions, TheCvOfTheSelectedPlayer) {
    openWithRoom(false);
    play(playerRow(0) + kCv);
    // (Without a service the CV's own request is refused; that is the CV's.)
    EXPECT_EQ(lastError().find("Select a Player"), std::string::npos);
    // The CV is up over the lobby, which is greyed until it goes.
    EXPECT_EQ(lobby->buttons.at(0)->GetState(), kButtonGrey);
    Mplayercv_ok done;
    send(done);
    EXPECT_EQ(lobby->buttons.at(0)->GetState(), kButtonUp);
}

TEST_F(Actions, ButtonsThatAskTheOwnerOrScroll) {
    openWithRoom(false);
    for (int i = 0; i < 8; ++i)
        addUser(("P" + std::to_string(i)).c_str());
    calls.clear();
    play(kHelp + clickAt(115, 424) + clickAt(588, 421) + kJoin + kNotice);
    EXPECT_EQ(rig.owner().count(Mhelp::Kind), 1);
    EXPECT_EQ(rig.owner().count(Mnews::Kind), 1);
    EXPECT_EQ(rig.owner().count(Mabout::Kind), 1);
    EXPECT_EQ(rig.owner().count(Mcandidate_notice::Kind), 1);
    EXPECT_EQ(calls, (Rows{"pxPlay A"})); // join asks to play
    // The three columns of the room scroll together.
    play(kPlayersDown + kPlayersDown);
    EXPECT_EQ(box("playersb")->top, 2);
    EXPECT_EQ(box("statussb")->top, 2);
    EXPECT_EQ(box("linesb")->top, 2);
    play(kPlayersUp);
    EXPECT_EQ(box("playersb")->top, 1);
    EXPECT_EQ(box("linesb")->top, 1);
}

} // namespace
} // namespace lobbytest
