// The server's loop when the process runs out of file descriptors: it stops
// watching the listening socket for a while instead of spinning on it, says
// so once, and takes the waiting connections when descriptors are free again.

#include "ServiceFixture.h"

#include "matchmaker/Server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mmtest {
namespace {

using Clock = std::chrono::steady_clock;

class ServerTest : public ServiceTest {
protected:
    void TearDown() override {
        for (int fd : clients)
            close(fd);
        if (lowered) setrlimit(RLIMIT_NOFILE, &saved);
    }

    int connectTo(std::uint16_t port) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Non-blocking: the connection completes in the listen queue, accepted or not.
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        return fd;
    }

    std::size_t count(const std::string& text) const {
        std::size_t n = 0;
        std::string log = logText.str();
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    std::vector<int> clients;
    rlimit saved{};
    bool lowered = false;
};

TEST_F(ServerTest, OutOfDescriptorsItWaitsInsteadOfSpinningAndAcceptsAgainLater) {
    Server server(*service, hasher, ConnectionConfig{});
    std::string error;
    ASSERT_TRUE(server.listen("127.0.0.1", "0", error)) << error;
    // Room for a few more descriptors above the lowest free one; inherited ones
    // in that range take some of it, which the spare below allows for.
    int probe = dup(0);
    ASSERT_GE(probe, 0);
    close(probe);
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = rlim_t(probe + 12);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    lowered = true;
    // One descriptor held back: if the clients and the server use up the table
    // together, freeing it lets one more client in that the server cannot take.
    int spare = dup(0);
    ASSERT_GE(spare, 0);
    for (int i = 0; i < 40; ++i) {
        int fd = connectTo(server.port());
        if (fd < 0 && spare >= 0) {
            close(spare);
            spare = -1;
            fd = connectTo(server.port());
        }
        if (fd < 0) break;
        clients.push_back(fd);
        server.runOnce(0);
        if (server.connections() < clients.size()) break;
    }
    if (spare >= 0) close(spare);
    std::size_t accepted = server.connections();
    ASSERT_LT(accepted, clients.size()) << "a connection waits in the listen queue";
    // The listening socket stays readable; a turn still waits as long as it is allowed to.
    Clock::time_point began = Clock::now();
    for (int i = 0; i < 10; ++i)
        server.runOnce(20);
    EXPECT_GE(Clock::now() - began, std::chrono::milliseconds(150)) << "the loop spins";
    EXPECT_TRUE(server.acceptPaused());
    EXPECT_EQ(count("cannot accept connections: Too many open files"), 1u) << logText.str();

    // Some clients go: their connections end and the waiting ones are taken.
    setrlimit(RLIMIT_NOFILE, &saved);
    lowered = false;
    for (int k = 0; k < 3 && !clients.empty(); ++k) {
        close(clients.front());
        clients.erase(clients.begin());
    }
    for (int i = 0; i < 500 && count("accepting connections again") == 0; ++i)
        server.runOnce(20);
    EXPECT_EQ(count("accepting connections again"), 1u) << logText.str();
    for (int i = 0; i < 500 && server.connections() < clients.size(); ++i)
        server.runOnce(20);
    EXPECT_EQ(server.connections(), clients.size());
    EXPECT_GT(server.connections(), accepted - 3);
}

} // namespace
} // namespace mmtest
