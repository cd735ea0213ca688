// A COM port's line lent to a game: bytes both ways between the port's back-end and the
// pseudo-terminal's slave, the UART cut off meanwhile, nothing lost when one side stalls, the
// game's last bytes passed on at the close and the line given back.

#include "platform/proc/GameLine.h"
#include "platform/pc/Machine.h"
#include "platform/pc/Pc.h"
#include "platform/serial/MemoryLine.h"
#include "platform/serial/PtyLine.h"
#include "platform/serial/TcpLine.h"
#include "platform/serial/TtyLine.h"
#include "tests/platform/serial/EchoServer.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class GameLineTest : public ::testing::Test {
protected:
    void SetUp() override { platform::resetMachine(); }
    void TearDown() override {
        if (slave >= 0) ::close(slave);
        game.close();
        platform::resetMachine();
    }

    void openOn(std::shared_ptr<platform::SerialLine> line) {
        platform::attachLine(0, std::move(line));
        std::string error;
        ASSERT_TRUE(game.open(0, error)) << error;
        slave = ::open(game.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(slave, 0);
    }
    // Pumps the bridge until `done` holds or five seconds have passed.
    bool pumpUntil(const std::function<bool()>& done) {
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            game.pump();
            std::vector<pollfd> fds;
            game.wakeOn(fds);
            ::poll(fds.data(), fds.size(), 5);
        }
        return true;
    }
    // What the game reads, until `want` bytes came.
    std::string gameReads(std::size_t want) {
        std::string got;
        pumpUntil([&] {
            char buf[4096];
            ssize_t n = ::read(slave, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
            return got.size() >= want;
        });
        return got;
    }
    void gameWrites(const std::string& s) {
        ASSERT_EQ(::write(slave, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }

    platform::GameLine game;
    int slave = -1;
};

std::string everyByte() {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s.push_back(static_cast<char>(i));
    return s;
}

TEST_F(GameLineTest, BytesPassBothWaysRawWhileTheUartHearsNothing) {
    auto line = std::make_shared<platform::MemoryLine>();
    platform::outp(0x3F8 + 4, 0x03); // the UART holds DTR and RTS up
    ASSERT_NO_FATAL_FAILURE(openOn(line));
    EXPECT_EQ(platform::lineOfCom(0), nullptr);
    EXPECT_EQ(game.environmentEntry(), "PARLOMEX_GAME_LINE=" + game.slavePath());

    const std::string data = everyByte() + "\r\n\x03\x04\x1a";
    line->feed(data);
    EXPECT_EQ(gameReads(data.size()), data);
    gameWrites(data);
    EXPECT_TRUE(pumpUntil([&] { return line->sent() == data; })) << line->sent().size();

    gameWrites("last words");
    ::close(slave);
    slave = -1;
    game.close();
    EXPECT_EQ(line->sent(), data + "last words");
    EXPECT_EQ(platform::lineOfCom(0), line); // given back, still with DTR up
    EXPECT_TRUE(line->dtr());
    EXPECT_EQ(game.bytesToGame(), data.size());
    EXPECT_EQ(game.bytesFromGame(), data.size() + 10);
}

TEST_F(GameLineTest, AStalledLineLosesNothing) {
    auto line = std::make_shared<platform::MemoryLine>();
    ASSERT_NO_FATAL_FAILURE(openOn(line));
    line->stall(true);
    // The game writes until the terminal stays full: the bridge holds what it took.
    std::string all;
    for (int i = 0, refused = 0; all.size() < 200000 && refused < 200; ++i) {
        std::string piece = "block " + std::to_string(i) + " " + std::string(200, 'a' + i % 26);
        ssize_t n = ::write(slave, piece.data(), piece.size());
        game.pump();
        refused = n <= 0 ? refused + 1 : 0;
        if (n > 0) all.append(piece, 0, static_cast<std::size_t>(n));
    }
    EXPECT_GT(all.size(), platform::GameLine::kHeld);
    EXPECT_TRUE(line->sent().empty());
    line->stall(false);
    line->limitWrites(1000);
    EXPECT_TRUE(pumpUntil([&] { return line->sent().size() >= all.size(); }));
    EXPECT_EQ(line->sent(), all);
}

TEST_F(GameLineTest, OverATcpBackEnd) {
    EchoServer server;
    auto line = std::make_shared<platform::TcpLine>("127.0.0.1", server.portText());
    std::string error;
    ASSERT_TRUE(line->open(error)) << error;
    ASSERT_NO_FATAL_FAILURE(openOn(line));
    const std::string data = everyByte() + everyByte();
    gameWrites(data);
    EXPECT_EQ(gameReads(data.size()), data); // out through the socket and echoed back
    EXPECT_EQ(server.received(), data);
}

// The far end is the other side of a terminal: the slave of the `pty` back-end, the master of a
// pair whose slave the `tty:` back-end opens as its device.
TEST_F(GameLineTest, OverThePtyAndTtyBackEnds) {
    for (bool tty : {false, true}) {
        std::shared_ptr<platform::SerialLine> line;
        std::string device;
        int far = platform::openRawPtyMaster(device);
        ASSERT_GE(far, 0);
        if (tty) {
            line = std::make_shared<platform::TtyLine>(device);
        } else {
            ::close(far);
            auto pty = std::make_shared<platform::PtyLine>("COM1");
            std::string error;
            ASSERT_TRUE(pty->open(error)) << error;
            far = ::open(pty->slaveName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            ASSERT_GE(far, 0);
            line = pty;
        }
        ASSERT_NO_FATAL_FAILURE(openOn(line));
        const std::string data = everyByte();
        gameWrites(data);
        std::string heard;
        EXPECT_TRUE(pumpUntil([&] {
            char buf[512];
            ssize_t n = ::read(far, buf, sizeof buf);
            if (n > 0) heard.append(buf, static_cast<std::size_t>(n));
            return heard.size() >= data.size();
        }));
        EXPECT_EQ(heard, data) << (tty ? "tty" : "pty");
        ASSERT_EQ(::write(far, data.data(), data.size()), static_cast<ssize_t>(data.size()));
        EXPECT_EQ(gameReads(data.size()), data) << (tty ? "tty" : "pty");
        ::close(slave);
        slave = -1;
        game.close();
        ::close(far);
    }
}

TEST_F(GameLineTest, APortWithoutALineIsRefused) {
    std::string error;
    EXPECT_FALSE(game.open(1, error));
    EXPECT_EQ(error, "COM2: no line to lend");
    EXPECT_FALSE(game.isOpen());
    auto failing = std::make_shared<platform::MemoryLine>();
    failing->failOpen("COM1: gone");
    platform::attachLine(0, failing);
    EXPECT_FALSE(game.open(0, error));
    EXPECT_EQ(error, "COM1: gone");
    EXPECT_EQ(platform::lineOfCom(0), failing); // nothing was taken
}

} // namespace
