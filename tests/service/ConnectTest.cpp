// Connecting: Root, CommStack, Init and the greeting.

#include "ApiFixture.h"

#include "framework/StreamRouter.h"
#include "service/Init.h"
#include "service/Requests.h"
#include "service/Session.h"

#include <cstring>

namespace {

// Joins the recorded texts in order, each followed by a semicolon, so one comparison checks the
// number of errors as well as their words. Indexes that yield no record are skipped.
std::string errorTexts(const ErrorList& list) {
    std::string s;
    for (int i = 0; i < list.count(); ++i)
        if (const ErrorRecord* r = list.record(i)) s += std::string(r->text) + ";";
    return s;
}

} // namespace

TEST_F(ApiTest, ConnectSendsTheOpeningTextsAndAnswersTheHello) {
    // Must be set before connect(), since the greeting is sent and consumed while pxConnect waits.
    service.helloName = "BOSS";
    connect();
    EXPECT_TRUE(apiState.has(ApiConnected));
    EXPECT_FALSE(apiState.has(ApiUnavailable));
    EXPECT_EQ(serviceTime, 123456789);
    EXPECT_STREQ(apiState.helloName.text(), "BOSS");
    EXPECT_EQ(provider->onlines, 1);
    ASSERT_TRUE(root->init);
    EXPECT_TRUE(root->init->session);
    EXPECT_EQ(gameStream(), CommStack::stream());

    // Lets the service take in what the client sent last, so that the Chello is in its list.
    service.step();
    ASSERT_GE(service.received.size(), 2u);
    auto* begin = dynamic_cast<Clogin_begin*>(service.received[0].get());
    ASSERT_TRUE(begin);
    EXPECT_STREQ(begin->text1.text(), "");
    EXPECT_STREQ(begin->text2.text(), "");
    EXPECT_STREQ(begin->text3.text(), "7");
    EXPECT_STREQ(begin->text4.text(), "");
    EXPECT_EQ(service.received[1]->kind(), Chello::Kind);
    // The greeting is used up inside pxConnect and leaves no answer for the screen.
    EXPECT_TRUE(drainA().empty());
}

TEST_F(ApiTest, HelloWithStatusZeroMakesTheLoginFailAfterItsFind) {
    service.helloStatus = 0;
    connect();
    EXPECT_TRUE(apiState.has(ApiUnavailable));
    // Masked because pumpEvents returns a set of flags and others may be set as well.
    EXPECT_EQ(pumpEvents() & PumpUnavailable, PumpUnavailable);
    EXPECT_EQ(pxLogin("ann", "pw", nullptr), -1);
    EXPECT_EQ(apiErrorText, apiServiceUnavailable);
    // The login is not refused up front: its find goes out first, and only then does the status of
    // the greeting make it fail.
    EXPECT_EQ(service.countNb(Pfind), 1);
}

TEST_F(ApiTest, ConnectWithoutABoundProviderFails) {
    CommStack::bind(nullptr);
    EXPECT_EQ(pxConnect(), -1);
    // The screen gets a general text, while the actual cause stays in the error list of root.
    EXPECT_STREQ(apiErrorText, "connection to parlomex failed");
    EXPECT_NE(apiErrorText, apiConnectFailed); // the copy of the Merror's text
    EXPECT_EQ(routerC, nullptr);
    EXPECT_EQ(root->errors.lastCode(), -5);
    EXPECT_EQ(errorTexts(root->errors), "No bound communication stack;");
}

TEST_F(ApiTest, FailedStartsLeaveNothingRunningAndTheNextConnectWorks) {
    struct Case {
        const char* startFailure;
        int openResult;
        int connectResult;
        const char* recorded;
        int stops;
    };
    // The stop count follows from how far the start came: a start refused by the provider has
    // nothing to stop, while a failed open or dial happens on a started stack, which must be
    // stopped once.
    const Case cases[] = {
        {"Serial configuration failed", 0, 0, "Serial configuration failed;", 0},
        {nullptr, -1, 0, "Start failed;", 1},
        {nullptr, 0, -1, "Connect failed;", 1}, // a failed or cancelled dial
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded);
        provider->startFailure = c.startFailure;
        provider->openResult = c.openResult;
        provider->connectResult = c.connectResult;
        // The provider counts over the whole test, so each case looks at the difference.
        int stopsBefore = provider->stops;
        EXPECT_EQ(pxConnect(), -1);
        EXPECT_STREQ(apiErrorText, "connection to parlomex failed");
        // Only this case's error is listed, so every connect begins with an empty list.
        EXPECT_EQ(errorTexts(root->errors), c.recorded);
        EXPECT_EQ(provider->stops - stopsBefore, c.stops);
        EXPECT_FALSE(CommStack::started());
        EXPECT_EQ(routerC, nullptr);
    }
    // The earlier failure does not stop the new router "C".
    provider->startFailure = nullptr;
    provider->openResult = 0;
    provider->connectResult = 0;
    connect();
    EXPECT_EQ(root->errors.lastCode(), 0);
    EXPECT_TRUE(root->init);
}

TEST_F(ApiTest, RefusedLoginLeavesNoStackRunning) {
    service.refuseLogin = true;
    EXPECT_EQ(pxConnect(), -1);
    // Here the pointer is the constant itself, unlike the failures above, whose text is copied
    // from a message.
    EXPECT_EQ(apiErrorText, apiConnectFailed);
    EXPECT_EQ(root->init, nullptr);
    EXPECT_FALSE(CommStack::started());
    EXPECT_FALSE(provider->running);
    // The stack was already running when the login was refused, so the service is told goodbye
    // before the stop.
    EXPECT_EQ(service.count(Cdisconnect::Kind), 1);
    EXPECT_TRUE(drainA().empty());

    service.refuseLogin = false;
    connect();
    EXPECT_EQ(provider->starts, 2);
}

TEST_F(ApiTest, ConnectWhileAnOldLoginIsOpenStartsAfresh) {
    login();
    ASSERT_TRUE(root->init->session->player);
    // The login screen went back without disconnecting: a new connect.
    connect();
    // The second connect stops the old stack before it starts its own: two starts, one stop. The
    // new session has no player until the next login.
    EXPECT_EQ(provider->starts, 2);
    EXPECT_EQ(provider->stops, 1);
    EXPECT_TRUE(root->init && root->init->session && !root->init->session->player);
    EXPECT_TRUE(drainA().empty());
    ASSERT_EQ(pxLogin("ann", "secret", nullptr), 0);
}

TEST_F(ApiTest, ServiceDisconnectInsteadOfTheHelloFailsTheConnect) {
    service.sendHello = false;
    // Takes over the reply to Clogin_begin: the acknowledgement is sent as usual and the
    // disconnect follows where the greeting is expected. Its text becomes the error text of the
    // connect.
    service.onMessage = [this](Message& m) {
        if (m.kind() != Clogin_begin::Kind) return false;
        Plogin_ack ack{1, 5};
        service.send(ack);
        Pdisconnect bye{String("service closing")};
        service.send(bye);
        return true;
    };
    EXPECT_EQ(pxConnect(), -1);
    EXPECT_STREQ(apiErrorText, "service closing");
    EXPECT_EQ(root->init, nullptr);
    EXPECT_FALSE(CommStack::started());
    EXPECT_FALSE(apiState.has(ApiConnected));
    EXPECT_TRUE(drainA().empty());
}

TEST_F(ApiTest, HelloThatNeverComesEndsTheWaitAfterThirtySeconds) {
    service.sendHello = false;
    // Each poll moves the test clock on by a second, so the whole wait passes without real time
    // going by.
    service.clockStepPerPoll = 1;
    std::int32_t start = clock.now();
    EXPECT_EQ(pxConnect(), -1);
    EXPECT_STREQ(apiErrorText, apiNoAnswer);
    EXPECT_GE(clock.now() - start, kServiceWaitSeconds);
    // The wait may overrun its limit by at most four seconds, which leaves room for polls made
    // before and after it.
    EXPECT_LT(clock.now() - start, kServiceWaitSeconds + 5);
    EXPECT_FALSE(CommStack::started());
    EXPECT_TRUE(drainA().empty());
    // And the next connect works.
    service.sendHello = true;
    connect();
}

TEST_F(ApiTest, InterruptEndsTheWaitForTheHello) {
    service.sendHello = false;
    int polls = 0;
    service.onPoll = [&polls] {
        // Breaking on the fifth poll makes sure that the wait is already under way, unlike a break
        // set before the call.
        if (++polls == 5) pxBreak();
    };
    EXPECT_EQ(pxConnect(), 1);
    EXPECT_EQ(CAWAIT_result(), kWaitInterrupted);
    // Ending the wait does not use up the interrupt; the next pumpEvents still reports it.
    EXPECT_EQ(pumpEvents() & PumpInterrupted, PumpInterrupted);
}

TEST_F(ApiTest, AnotherMessageDuringTheHelloWaitIsAProtocolErrorAndTheWaitGoesOn) {
    captureTrace();
    service.sendHello = false;
    service.onMessage = [this](Message& m) {
        if (m.kind() != Clogin_begin::Kind) return false;
        Plogin_ack ack{1, 5};
        service.send(ack);
        // The first acknowledgement is the expected one. The second arrives while the client waits
        // for the greeting and gives one Mproto, but the greeting after it still completes the
        // connect.
        service.send(ack);
        Phello hello{1, String("X")};
        service.send(hello);
        return true;
    };
    connect();
    EXPECT_TRUE(root->init->session);
    EXPECT_EQ(drainA(), std::vector<std::int16_t>{Mproto::Kind});
    std::string t = traceText();
    EXPECT_NE(t.find("CAWAIT got: Plogin_ack"), std::string::npos) << t;
    EXPECT_NE(t.find("Init::aservice got unexpected message: Plogin_ack"), std::string::npos);
    EXPECT_NE(t.find("CAWAIT saw unexpected message: Plogin_ack"), std::string::npos);
}

TEST_F(ApiTest, InterruptedConnectReturnsAtOnceAfterPostingTheRequest) {
    pxBreak();
    EXPECT_EQ(pxConnect(), 1);
    EXPECT_EQ(routerU->poll(), 1); // the Uconnect waits, nothing was dispatched
    // An interrupted pump returns before it dispatches anything, so the request is still queued on
    // the line below.
    EXPECT_EQ(pumpEvents(), PumpInterrupted);
    EXPECT_EQ(routerU->poll(), 1);
}

TEST_F(ApiTest, DisconnectWhileIdleStillAnswers) {
    EXPECT_EQ(pxDisconnect(), 0);
    EXPECT_EQ(provider->starts, 0);
    EXPECT_FALSE(apiState.has(ApiConnected));
}

TEST_F(ApiTest, DisconnectUnwindsTheWholeChain) {
    login();
    ASSERT_TRUE(root->init->session->player);
    EXPECT_EQ(pxDisconnect(), 0);
    EXPECT_FALSE(apiState.has(ApiConnected));
    // pxDisconnect returns before the whole chain is gone; the remaining steps need the pump.
    pump(3);
    EXPECT_EQ(root->init, nullptr);
    EXPECT_FALSE(CommStack::started());
    EXPECT_EQ(routerC, nullptr);
    EXPECT_EQ(provider->drains, 1);
    EXPECT_EQ(provider->disconnects, 1);
    const NbMessage* leave = service.lastRequest(Pleave);
    ASSERT_TRUE(leave);
    EXPECT_EQ(leave->u.leave.id, 42);
    EXPECT_STREQ(leave->u.leave.nick, "ANN");
    EXPECT_STREQ(leave->u.leave.reason, "User disconnected");
    EXPECT_EQ(service.count(Cdisconnect::Kind), 1);
    // Root's own Adisconnect follows the Player's.
    EXPECT_EQ(drainA(), std::vector<std::int16_t>{Adisconnect::Kind});
}

TEST_F(ApiTest, LostLineIsDetectedOnceAndEndsWithoutGoodbye) {
    captureTrace();
    login();
    service.line.dropped = true;
    EXPECT_EQ(pumpEvents() & PumpEof, 0); // the drop shows on the next poll of "C"
    EXPECT_EQ(pumpEvents() & PumpEof, PumpEof);
    // The flag is reported on each later call, while the trace line is written only once.
    EXPECT_EQ(pumpEvents() & PumpEof, PumpEof);
    std::string t = traceText();
    // Equal first and last positions rule out a second occurrence, but they are also equal when
    // the text is missing, hence the next check.
    EXPECT_EQ(t.find("Detected EOF on C"), t.rfind("Detected EOF on C"));
    EXPECT_NE(t.find("Detected EOF on C"), std::string::npos);
    int before = service.count(Cdisconnect::Kind);
    EXPECT_EQ(pxDisconnect(), 0);
    pump(3);
    EXPECT_EQ(service.count(Cdisconnect::Kind), before);
    // With the line gone there is nobody to drain output to or say goodbye to, yet the stack must
    // still be stopped.
    EXPECT_EQ(provider->drains, 0);
    EXPECT_FALSE(CommStack::started());
}

TEST_F(ApiTest, InitAndExitRefuseTheWrongState) {
    // The fixture has already initialised the API, so a second pxInit is refused.
    EXPECT_EQ(pxInit(), -1);
    EXPECT_EQ(apiErrorText, apiOperationFailed);
    EXPECT_EQ(pxExit(), 0);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(routerA, nullptr);
    EXPECT_EQ(pxExit(), -1);
    EXPECT_EQ(pxConnect(), -1);
    EXPECT_EQ(pxFind(TablePlayer, &dbReplyRecord), -1);
    EXPECT_EQ(pumpEvents(), 0);
    // Leaves the API initialised again, as the test found it.
    ASSERT_EQ(pxInit(), 0);
}

TEST_F(ApiTest, ExitWritesTheQueuedErrorsOfTheApiRouters) {
    captureTrace();
    apiErrors.add(ErrComms, "boom");
    pxExit();
    EXPECT_NE(traceText().find("Error: "), std::string::npos);
    EXPECT_NE(traceText().find("boom"), std::string::npos);
    ASSERT_EQ(pxInit(), 0);
    // A new API is not stopped by the old errors.
    EXPECT_EQ(apiErrors.lastCode(), 0);
    connect();
}

TEST_F(ApiTest, BlockingCallsEndWhenTheApiRoutersAreStopped) {
    // A queued error stops the API routers, and a stopped router would never bring the awaited
    // answer. The calls must therefore give up with -1 instead of waiting.
    apiErrors.add(ErrBuffer, "write overflow");
    EXPECT_EQ(pxConnect(), -1);
    EXPECT_EQ(apiErrorText, apiOperationFailed);
    EXPECT_EQ(pxDisconnect(), -1);
}

TEST_F(ApiTest, SessionBeforeTheLoginIgnoresNoticesAndReportsRefusals) {
    connect();
    NbMessage r{};
    r.type = Roffer;
    r.u.choice.pid = 3;
    service.sendNb(r);
    pump(3);
    // Before a login there is no player to take the notice, so it vanishes without an answer; a
    // refusal and an unreadable message are still reported.
    EXPECT_TRUE(drainA().empty());
    service.sendError("not now");
    auto e = expectAnswer<Merror>();
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->text.text(), "not now");
    std::uint8_t junk[] = {200, 1};
    P2A bad{DataBlock(junk, 2), 2};
    service.send(bad);
    EXPECT_TRUE(expectAnswer<Mproto>());
}
