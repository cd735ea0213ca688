#pragma once
// A client API with a scripted service behind router "C".

#include "ScriptedService.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Trace.h"
#include "service/ClientApi.h"
#include "service/ClientIo.h"
#include "service/CommStack.h"
#include "service/Root.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        apiState.clear(~0u);
        apiErrorText = nullptr;
        gameMode = 0;
        ASSERT_EQ(pxInit(), 0);
        provider = std::make_unique<TestProvider>(service);
        ASSERT_EQ(CommStack::bind(provider.get()), nullptr);
        service.clock = &clock;
    }

    void TearDown() override {
        // The hooks may refer to the test body's locals.
        service.onPoll = nullptr;
        service.onRequest = nullptr;
        service.onMessage = nullptr;
        pxExit();
        releaseBrowsers();
        CommStack::bind(nullptr);
        setChunkHandler(nullptr);
        setTraceStream(nullptr);
        apiState.clear(~0u);
        gameMode = 0;
    }

    // The next answer on router "A", or null.
    std::unique_ptr<Message> takeA() {
        if (!routerA || routerA->poll() <= 0) return nullptr;
        return std::unique_ptr<Message>(routerA->receive());
    }

    // The kinds of everything on router "A", emptying it.
    std::vector<std::int16_t> drainA() {
        std::vector<std::int16_t> kinds;
        while (auto m = takeA())
            kinds.push_back(m->kind());
        return kinds;
    }

    // Pumps until an answer is on "A" (at most `turns` pumps); then takes it.
    std::unique_ptr<Message> nextAnswer(int turns = 20) {
        for (int i = 0; i < turns; ++i) {
            if (routerA->poll() > 0) return takeA();
            pumpEvents();
        }
        return takeA();
    }

    template <class T>
    std::unique_ptr<T> expectAnswer(int turns = 20) {
        auto m = nextAnswer(turns);
        EXPECT_TRUE(m) << "no answer";
        if (!m) return nullptr;
        EXPECT_EQ(m->kind(), T::Kind) << "got " << m->kind();
        if (m->kind() != T::Kind) return nullptr;
        return std::unique_ptr<T>(static_cast<T*>(m.release()));
    }

    void pump(int n = 1) {
        for (int i = 0; i < n; ++i)
            pumpEvents();
    }

    void connect() { ASSERT_EQ(pxConnect(), 0) << (apiErrorText ? apiErrorText : ""); }

    void login(const char* nick = "ann") {
        connect();
        ASSERT_EQ(pxLogin(nick, "secret", nullptr), 0) << (apiErrorText ? apiErrorText : "");
    }

    // Lock in to proposal `id`: the Room exists afterwards.
    void lockIn(std::int32_t id) {
        service.onRequest = [this](const NbMessage& nb) {
            if (nb.type != Plockin) return false;
            NbMessage r{};
            r.type = Rlockin;
            r.u.id = nb.u.id;
            service.sendNb(r);
            return true;
        };
        ASSERT_EQ(pxLockin(id), 0);
        auto a = expectAnswer<Alockin>();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->roomId, id);
        service.onRequest = nullptr;
    }

    // The trace log goes to a file that the test can read back.
    void captureTrace() {
        tracePath = ::testing::TempDir() + "service_trace_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        traceLog.close();
        traceLog.clear();
        traceLog.open(tracePath);
    }
    std::string traceText() {
        traceLog.flush();
        std::ifstream in(tracePath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    platform::FakeClock clock;
    ScriptedService service;
    std::unique_ptr<TestProvider> provider;
    std::string tracePath;
};
