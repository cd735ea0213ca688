// Play mode 'N' over the client's real serial stack: the tests' own game talks to the other
// player over the line the launcher hands it, the stack is suspended meanwhile and resumes
// afterwards, the 1024 'W' go straight onto the line, and the data link works again. Once with a
// scripted modem in the client's own process, once through the virtual modem and a TCP
// connection to a far end that speaks the data link.

#include "GameFarEnd.h"
#include "comms/BufferedDataLink.h"
#include "comms/Pserial.h"
#include "comms/SerialStackProvider.h"
#include "framework/ErrorList.h"
#include "platform/serial/ScriptedModem.h"
#include "platform/serial/VirtualModem.h"
#include "service/ApiState.h"
#include "service/CommStack.h"
#include "shell/GameLauncher.h"
#include "tests/comms/CommsTestSupport.h"
#include "tests/comms/support/DialSettings.h"
#include "tests/shell/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdlib.h>
#include <string>

namespace {

using Steady = std::chrono::steady_clock;

const std::string kFiller(1024, 'W');

// True when `done` holds within 20 seconds; `turn` runs meanwhile.
bool within(const std::function<bool()>& done, const std::function<void()>& turn) {
    auto deadline = Steady::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Steady::now() > deadline) return false;
        turn();
    }
    return true;
}

// The length of the run of 'W' that starts at `at`.
std::size_t runOfW(const std::string& s, std::size_t at) {
    std::size_t end = at;
    while (end < s.size() && s[end] == 'W')
        ++end;
    return end - at;
}

class HandOver : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        std::filesystem::create_directory(folder_ / "game");
    }
    void TearDown() override {
        // The far ends here do not play modem for a hang-up: the call simply ends.
        apiState.set(ApiEofSeen);
        CommStack::stop();
        apiState.clear(ApiEofSeen);
        CommStack::bind(nullptr);
        provider.reset();
        TempFolderTest::TearDown();
    }
    // Dials with the stack's own provider, which outlives the test's body.
    void startStack(const String& command) {
        provider = std::make_unique<SerialStackProvider>(dialSettings(), nullptr, command);
        ASSERT_EQ(CommStack::bind(provider.get()), nullptr);
        ASSERT_NE(CommStack::start(errors), nullptr);
    }
    // The game in the folder, named as a game.dat entry names it.
    int playAlice() {
        std::filesystem::create_symlink(PARLOMEX_TESTGAME, folder_ / "game" / "TESTGAME");
        const char* argv[] = {"testgame", "-t20", "alice", "3|FAST", nullptr};
        return spawnGame("game", argv, 'N');
    }
    static StreamModule* top() { return CommStack::stream()->top; }

    SerialTest machine;
    ErrorList errors;
    std::unique_ptr<SerialStackProvider> provider;
};

TEST_F(HandOver, TheLineGoesToTheGameAndComesBackWithTheFiller) {
    auto modem = std::make_shared<platform::ScriptedModem>();
    platform::attachLine(0, modem);
    modem->on("ATZ\r", "\r\nOK\r\n")
        .on("at\r", "\r\nOK\r\n")
        .on("atdt5551234\r", "\r\nCONNECT 38400\r\nascend% ", 1)
        .on("tcp 127.0.0.1 7018\r", "")
        .on("TESTGAME alice 3|FAST\n", "TESTGAME bob 3|FAST\n");
    ASSERT_NO_FATAL_FAILURE(startStack(serviceCommand()));
    modem->takeSent();

    EXPECT_EQ(playAlice(), 0); // the game had the other player's line
    EXPECT_EQ(modem->stepsLeft(), 0u);
    std::string sent = modem->takeSent();
    ASSERT_GE(sent.size(), kFiller.size());
    EXPECT_EQ(sent.substr(0, 22), "TESTGAME alice 3|FAST\n");
    std::size_t filler = sent.rfind('\n') + 1;
    EXPECT_EQ(sent.substr(filler), kFiller); // after the game's last line, straight on the line
    std::string trace = machine.trace.text();
    std::size_t writes = 0;
    for (std::size_t at = 0; (at = trace.find(": send(256 bytes)", at)) != std::string::npos; ++at)
        ++writes;
    EXPECT_EQ(writes, 4u);

    // The port is the stack's again, and the link frames as before.
    EXPECT_EQ(platform::lineOfCom(0), modem);
    EXPECT_TRUE(pserial_state().irq.ports[0].flags & PORT_RUNNING);
    ASSERT_EQ(top()->write(top(), "after", 5), 5);
    BufferedDataLink far;
    std::string payload;
    EXPECT_TRUE(within([&] { return far.receive(payload); },
                       [&] {
                           platform::machineTick();
                           std::string bytes = modem->takeSent();
                           far.feed(bytes.data(), bytes.size(), 0);
                       }));
    EXPECT_EQ(payload, "after");
}

TEST_F(HandOver, ThroughTheVirtualModemTheFarEndHearsTheGameThenTheFillerThenTheLink) {
    platform::attachLine(0, nullptr);
    ::unsetenv("PARLOMEX_COM1"); // the virtual modem
    GameFarEnd far("TESTGAME alice", "TESTGAME bob 3|FAST\r\n");
    String command("tcp 127.0.0.1 ");
    command.append(std::to_string(far.port()).c_str());
    ASSERT_NO_FATAL_FAILURE(startStack(command));
    ASSERT_NE(dynamic_cast<platform::VirtualModem*>(platform::lineOfCom(0).get()), nullptr);
    auto drive = [] { top()->poll(top()); };
    auto heard = [&far](const std::string& payload) {
        return [&far, payload] {
            for (const std::string& p : far.received())
                if (p == payload) return true;
            return false;
        };
    };
    ASSERT_EQ(top()->write(top(), "before", 6), 6);
    ASSERT_TRUE(within(heard("before"), drive));

    EXPECT_EQ(playAlice(), 0);
    EXPECT_TRUE(far.answered());
    ASSERT_TRUE(within([&] { return far.raw().find(kFiller) != std::string::npos; }, drive));
    std::string raw = far.raw();
    std::size_t game = raw.find("TESTGAME alice 3|FAST\n");
    ASSERT_NE(game, std::string::npos);
    std::size_t filler = raw.find(kFiller);
    EXPECT_GT(filler, game);
    EXPECT_EQ(raw[filler - 1], '\n'); // right after one of the game's lines
    EXPECT_EQ(runOfW(raw, filler), kFiller.size());

    // The link resumes both ways.
    ASSERT_EQ(top()->write(top(), "after", 5), 5);
    EXPECT_TRUE(within(heard("after"), drive));
    far.send("welcome back");
    std::string down;
    EXPECT_TRUE(within([&] { return down == "welcome back"; },
                       [&] {
                           char buf[64];
                           if (top()->nread(top()) > 0) {
                               std::int32_t n = top()->read(top(), buf, sizeof buf);
                               if (n > 0) down.assign(buf, static_cast<std::size_t>(n));
                           }
                       }));
}

} // namespace
