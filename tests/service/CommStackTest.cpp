// The holder of the communication stack.

#include "ApiFixture.h"

#include "comms/LinkConfig.h"
#include "comms/SerialStackProvider.h"

TEST_F(ApiTest, BindingWhileTheStackRunsIsRefused) {
    connect();
    ScriptedService other;
    TestProvider second(other);
    // bind reports a refusal by returning a text and leaves the bound provider in place. That
    // matters here because `second` is a local and ends with the test.
    EXPECT_STREQ(CommStack::bind(&second), "Already started");
    EXPECT_EQ(CommStack::provider(), provider.get());
    CommStack::suspend();
    EXPECT_EQ(CommStack::resume(), 0);
    // Suspend and resume are each passed on to the provider once, and the stream is still there
    // afterwards.
    EXPECT_EQ(provider->suspends, 1);
    EXPECT_EQ(provider->resumes, 1);
    EXPECT_EQ(CommStack::lineHolder(), nullptr);
    EXPECT_NE(CommStack::stream(), nullptr);
}

TEST_F(ApiTest, HolderWithoutProviderOrStack) {
    EXPECT_EQ(CommStack::setMode(0), -1); // not started
    EXPECT_EQ(CommStack::stream(), nullptr);
    // Without a provider, resume reports -1, while the calls without a result must simply do
    // nothing.
    CommStack::bind(nullptr);
    EXPECT_EQ(CommStack::resume(), -1);
    CommStack::suspend();
    CommStack::online();
    CommStack::stop();
    EXPECT_FALSE(CommStack::started());
}

TEST_F(ApiTest, StoppingTheStackForgetsTheGameStream) {
    connect();
    ASSERT_NE(gameStream(), nullptr);
    EXPECT_EQ(pxDisconnect(), 0);
    pump(3);
    EXPECT_EQ(gameStream(), nullptr);
    // A negative count tells a missing stream apart from a stream that has no data yet.
    EXPECT_LT(gameDataAvailable(), 0);
}

TEST_F(ApiTest, UnexpectedMessageToRootIsTracedAndAnswered) {
    captureTrace();
    Ustart stray;
    routerU->send(&stray);
    pump();
    EXPECT_EQ(drainA(), std::vector<std::int16_t>{Mproto::Kind});
    EXPECT_NE(traceText().find("Root got unexpected message Ustart"), std::string::npos);
}

TEST(ServiceCommand, HostFromTheSettingElseTheBuiltInOne) {
    // The setting is global to the process, so it is put back for the tests that follow.
    const char* saved = ipAddressSetting;
    ipAddressSetting = nullptr;
    EXPECT_STREQ(serviceCommand().text(), "tcp 127.0.0.1 7018");
    ipAddressSetting = "";
    EXPECT_STREQ(serviceCommand().text(), "tcp 127.0.0.1 7018");
    ipAddressSetting = "10.1.2.3";
    EXPECT_STREQ(serviceCommand().text(), "tcp 10.1.2.3 7018");
    ipAddressSetting = saved;
}

static int testIdle() {
    return 0;
}

TEST_F(ApiTest, SetupLinkBindsASerialProviderUnlessTheStackRuns) {
    LinkConfig config{};
    config.port = 1;
    config.speed = 19200;
    config.timeout = 10;
    auto savedIdle = idleHook;
    const char* savedAddress = ipAddressSetting;
    idleHook = testIdle;
    ipAddressSetting = "10.1.2.3";
    ASSERT_EQ(setupLink(config), 0);
    // Both globals are restored before the checks, so the provider must have taken the hook and
    // the address while setupLink ran.
    idleHook = savedIdle;
    ipAddressSetting = savedAddress;
    auto* first = dynamic_cast<SerialStackProvider*>(CommStack::provider());
    ASSERT_NE(first, nullptr);
    // The process-wide idle hook reaches the serial module through the provider.
    EXPECT_EQ(first->idle(), &testIdle);
    EXPECT_STREQ(first->command().text(), "tcp 10.1.2.3 7018");
    // The second setup replaces the provider, so `first` is not touched after this.
    ASSERT_EQ(setupLink(config), 0); // new settings while stopped: a new provider
    EXPECT_NE(CommStack::provider(), nullptr);

    // The connect below has to run over the scripted line and not over the serial provider.
    CommStack::bind(provider.get());
    connect();
    // The return value is 0 here too; only the unchanged provider shows that the new settings were
    // not taken.
    EXPECT_EQ(setupLink(config), 0); // refused while running; the stack keeps its own
    EXPECT_EQ(CommStack::provider(), provider.get());
}
