// matchmaker_load: N simulated clients connect to a matchmaker started for
// the run, register and log in, then browse the proposal list in a loop for a
// fixed time. Reports requests per second, the 50th and 99th percentile reply
// latency and the server's peak memory.
//
//   matchmaker_load [--clients N] [--seconds S] [--program PATH]
//
// Each client speaks the data link (the project's own protocol core) and the
// envelope over its own TCP connection, all from one poll loop.

#include "comms/BufferedDataLink.h"
#include "framework/Block.h"
#include "framework/ErrorList.h"
#include "framework/Messages.h"
#include "matchmaker/Envelope.h"
#include "service/NbMessage.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::int32_t seconds(Clock::time_point t) {
    return std::int32_t(
        std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count());
}

// Whole envelopes from the service, decoded with the framework's codec.
class ServiceEnvelopes {
public:
    void feed(const std::string& bytes) { buffer_ += bytes; }
    std::unique_ptr<Message> next() {
        if (buffer_.size() < 8) return nullptr;
        std::size_t length = std::uint8_t(buffer_[2]) << 8 | std::uint8_t(buffer_[3]);
        if (length < 14 || length > std::size_t(Block::RouterCapacity)) {
            buffer_.clear();
            return nullptr;
        }
        if (buffer_.size() < length) return nullptr;
        Block b(Block::RouterCapacity, nullptr);
        b.write(buffer_.data() + 8, std::uint32_t(length - 8));
        buffer_.erase(0, length);
        ErrorList errors;
        std::unique_ptr<Message> m(readMessage(b, &errors));
        Message::readBody(b, *m);
        return m;
    }

private:
    std::string buffer_;
};

struct LoadClient {
    enum class Step { Dial, Greeting, Registering, Finding, LoggingIn, Browsing, Failed };

    int fd = -1;
    int index = 0;
    std::string nick;
    Step step = Step::Dial;
    BufferedDataLink link;
    matchmaker::EnvelopeWriter writer;
    ServiceEnvelopes in;
    std::string out;
    Clock::time_point sentAt;
    bool waiting = false;
    std::int32_t offset = 0;
    int browseStep = 0; // 0 open, 1 read, 2 close
};

bool connectTo(LoadClient& c, int port) {
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(c.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
    int on = 1;
    setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    fcntl(c.fd, F_SETFL, O_NONBLOCK);
    return true;
}

void sendMessage(LoadClient& c, Message& m, Clock::time_point now) {
    std::string e = c.writer.encode(m);
    if (c.link.send(e.data(), std::int32_t(e.size()), seconds(now)) <= 0)
        c.step = LoadClient::Step::Failed;
    c.out += c.link.takeOutput();
    c.sentAt = now;
    c.waiting = true;
}

void sendNb(LoadClient& c, const NbMessage& nb, Clock::time_point now) {
    DataBlock block;
    int n = encodeBlock(nb, block);
    A2P a(block, n);
    sendMessage(c, a, now);
}

void sendPlayer(LoadClient& c, std::uint8_t op, Clock::time_point now) {
    player p{};
    std::snprintf(p.nickname, sizeof p.nickname, "%s", c.nick.c_str());
    std::snprintf(p.password, sizeof p.password, "PW%d", c.index);
    std::uint8_t bytes[kNbMaxBody];
    NbMessage nb{};
    nb.type = op;
    std::strcpy(nb.u.obj.object, "player");
    nb.u.obj.size = std::uint32_t(encodeRecord(*tableByCode(TablePlayer), &p, bytes));
    nb.u.obj.body = bytes;
    sendNb(c, nb, now);
}

void browse(LoadClient& c, Clock::time_point now) {
    NbMessage nb{};
    switch (c.browseStep) {
    case 0:
        nb.type = Popen;
        nb.u.open.fid = 1;
        std::strcpy(nb.u.open.name, "registry/proposal");
        std::snprintf(nb.u.open.filter, sizeof nb.u.open.filter, "%s,NOW,1,10,*,*,*",
                      c.nick.c_str());
        c.offset = 0;
        break;
    case 1:
        nb.type = Pread;
        nb.u.io.fid = 1;
        nb.u.io.offset = c.offset;
        nb.u.io.count = 4096;
        break;
    default:
        nb.type = Pclose;
        nb.u.fid = 1;
        break;
    }
    sendNb(c, nb, now);
}

// One message from the service; true when it answered the request in flight.
bool handle(LoadClient& c, Message& m, Clock::time_point now) {
    if (m.kind() == Plogin_ack::Kind) {
        c.link.core().resetSequence();
        return false;
    }
    if (m.kind() == Phello::Kind) {
        Chello hello;
        sendMessage(c, hello, now);
        c.waiting = false;
        c.step = LoadClient::Step::Registering;
        sendPlayer(c, Pcreate, now);
        return false;
    }
    if (m.kind() != P2A::Kind) return false;
    auto& p = static_cast<P2A&>(m);
    NbMessage nb{};
    if (decodeMessage(p.record.data(), nb, p.length) != p.length) {
        c.step = LoadClient::Step::Failed;
        return false;
    }
    switch (c.step) {
    case LoadClient::Step::Registering:
        c.step = LoadClient::Step::LoggingIn;
        {
            NbMessage arrive{};
            arrive.type = Parrive;
            std::snprintf(arrive.u.player.nickname, 21, "%s", c.nick.c_str());
            std::snprintf(arrive.u.player.password, 9, "PW%d", c.index);
            sendNb(c, arrive, now);
        }
        return false;
    case LoadClient::Step::LoggingIn:
        if (nb.type != Rarrived) {
            c.step = LoadClient::Step::Failed;
            return false;
        }
        c.step = LoadClient::Step::Browsing;
        c.browseStep = 0;
        browse(c, now);
        return false;
    case LoadClient::Step::Browsing:
        if (nb.type == Ropen) {
            c.browseStep = 1;
        } else if (nb.type == Rread) {
            if (nb.u.io.count == 0) {
                c.browseStep = 2;
            } else {
                // Whole records only: count them as the client's browser does.
                std::int32_t at = 0, n = std::int32_t(nb.u.io.count);
                while (at < n) {
                    proposal r{};
                    int used = decodeProposal(nb.u.io.data + at, &r, n - at);
                    if (used <= 0) break;
                    at += used;
                    c.offset += tableByCode(TableProposal)->slotSize;
                }
            }
        } else if (nb.type == Rclose) {
            c.browseStep = 0;
        } else {
            return false;
        }
        return true;
    default:
        return false;
    }
}

long peakMemoryKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    int clients = 200;
    int measureSeconds = 10;
    std::string program = MATCHMAKER_PROGRAM;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--clients")
            clients = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--seconds")
            measureSeconds = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--program")
            program = argv[i + 1];
    }
    std::signal(SIGPIPE, SIG_IGN);

    fs::path dir = fs::temp_directory_path() / ("matchmaker_load_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::vector<std::string> args = {program,
                                     "--db",
                                     (dir / "load.db").string(),
                                     "--seed",
                                     MATCHMAKER_ASSETS,
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--port-file",
                                     (dir / "port").string(),
                                     "--log",
                                     (dir / "log.txt").string()};
    std::vector<char*> cargs;
    for (std::string& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    pid_t server;
    if (posix_spawn(&server, cargs[0], nullptr, nullptr, cargs.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        return 1;
    }
    int port = 0;
    for (int i = 0; i < 3000 && port <= 0; ++i) {
        std::ifstream in(dir / "port");
        in >> port;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (port <= 0) {
        std::fprintf(stderr, "the matchmaker did not start\n");
        kill(server, SIGTERM);
        return 1;
    }

    std::vector<std::unique_ptr<LoadClient>> all;
    Clock::time_point now = Clock::now();
    for (int i = 0; i < clients; ++i) {
        auto c = std::make_unique<LoadClient>();
        c->index = i;
        c->nick = "LOAD" + std::to_string(i);
        if (!connectTo(*c, port)) {
            std::fprintf(stderr, "connect %d failed: %s\n", i, std::strerror(errno));
            return 1;
        }
        // Straight into the link, as through a modem of its own.
        Clogin_begin begin(String(""), String(""), String("7"), String(""));
        sendMessage(*c, begin, now);
        c->step = LoadClient::Step::Greeting;
        all.push_back(std::move(c));
    }

    std::vector<double> latencies;
    latencies.reserve(1 << 20);
    Clock::time_point started = Clock::now();
    Clock::time_point measureFrom{}, measureUntil{};
    bool measuring = false;
    std::size_t requests = 0;
    for (;;) {
        now = Clock::now();
        int browsing = 0, failed = 0;
        for (auto& c : all) {
            if (c->step == LoadClient::Step::Browsing) ++browsing;
            if (c->step == LoadClient::Step::Failed) ++failed;
        }
        if (!measuring && browsing + failed == clients) {
            measuring = true;
            measureFrom = now;
            measureUntil = now + std::chrono::seconds(measureSeconds);
            std::printf("setup: %d clients registered and logged in in %.1f s (%d failed)\n",
                        browsing, std::chrono::duration<double>(now - started).count(), failed);
        }
        if (measuring && now >= measureUntil) break;
        if (!measuring && now - started > std::chrono::seconds(120)) {
            std::fprintf(stderr, "setup took too long (%d of %d browsing)\n", browsing, clients);
            break;
        }
        std::vector<pollfd> fds;
        for (auto& c : all)
            fds.push_back({c->fd, short(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
        poll(fds.data(), fds.size(), 5);
        now = Clock::now();
        for (std::size_t i = 0; i < all.size(); ++i) {
            LoadClient& c = *all[i];
            if (fds[i].revents & POLLIN) {
                char buffer[8192];
                ssize_t n;
                while ((n = read(c.fd, buffer, sizeof buffer)) > 0) {
                    c.link.feed(buffer, std::size_t(n), seconds(now));
                    std::string payload;
                    while (c.link.receive(payload))
                        c.in.feed(payload);
                    while (std::unique_ptr<Message> m = c.in.next()) {
                        bool answered = handle(c, *m, now);
                        if (answered) {
                            if (measuring) {
                                latencies.push_back(
                                    std::chrono::duration<double, std::milli>(now - c.sentAt)
                                        .count());
                                ++requests;
                            }
                            c.waiting = false;
                            browse(c, now);
                        }
                    }
                }
                if (n == 0) c.step = LoadClient::Step::Failed;
            }
            c.link.poll(seconds(now));
            c.out += c.link.takeOutput();
            while (!c.out.empty()) {
                ssize_t w = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
                if (w <= 0) break;
                c.out.erase(0, std::size_t(w));
            }
        }
    }
    long peak = peakMemoryKb(server);
    kill(server, SIGTERM);
    int status;
    waitpid(server, &status, 0);
    for (auto& c : all)
        close(c->fd);
    fs::remove_all(dir);

    if (latencies.empty()) {
        std::fprintf(stderr, "no replies measured\n");
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) { return latencies[std::size_t(q * double(latencies.size() - 1))]; };
    double span = std::chrono::duration<double>(measureUntil - measureFrom).count();
    std::printf("clients: %d, measured: %.1f s, requests: %zu (%.0f per second)\n", clients, span,
                requests, double(requests) / span);
    std::printf("reply latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", at(0.50), at(0.99),
                latencies.back());
    std::printf("matchmaker peak memory: %ld kB\n", peak);
    std::printf("target p99 < 20 ms: %s\n", at(0.99) < 20.0 ? "met" : "NOT met");
    return 0;
}
