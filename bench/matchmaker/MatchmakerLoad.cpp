// matchmaker_load: simulated clients against a matchmaker started for each
// row. The well-behaved clients log in and browse the proposal list in a loop
// for a fixed time, each with one request in flight; their threads poll
// rather than sleep, as clients on other machines would cost the server no
// wake-up of theirs. The hostile ones (a row's ":H") never read what the
// server sends them: every 20 ms half of them dial the modem 64 times, the
// other half ask for a picture with a NAK behind the request; each connects
// again when the server closes it. The idle ones (a row's "+I") log in and
// then say nothing, as most of a service's connections do most of the time.
// Each row reports requests per second, the reply latency of the browsing
// clients and the server's peak memory.
//
// The accounts are made before the server starts, with a cheap password
// hash, so that 1 000 clients log in within seconds: registration and the
// full hash are not what this measures.

#include "comms/BufferedDataLink.h"
#include "framework/Block.h"
#include "framework/ErrorList.h"
#include "framework/Messages.h"
#include "matchmaker/Envelope.h"
#include "matchmaker/Passwords.h"
#include "matchmaker/Seed.h"
#include "matchmaker/Store.h"
#include "service/NbMessage.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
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
#include <spawn.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const usage =
    "Usage: matchmaker_load [options]\n"
    "  --clients LIST   rows to run, each N (clients), N:H (N connections of which H never\n"
    "                   read) or N+I (N clients and I idle connections); default\n"
    "                   50,1000,50+950,1000:100\n"
    "  --seconds S      measuring time of each row (default 5)\n"
    "  --threads T      threads that run the well-behaved clients (default 4)\n"
    "  --program PATH   the matchmaker to start (default: the one built with this)\n"
    "  --help           this text\n";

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

int connectTo(int port, bool blocking) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// ---- the well-behaved clients ----

struct LoadClient {
    enum class Step { Greeting, LoggingIn, Browsing, Idle, Failed };

    int fd = -1;
    std::string nick;
    std::string password;
    Step step = Step::Greeting;
    BufferedDataLink link;
    matchmaker::EnvelopeWriter writer;
    ServiceEnvelopes in;
    std::string out;
    Clock::time_point sentAt;
    std::int32_t offset = 0;
    int browseStep = 0; // 0 open, 1 read, 2 close
    bool idle = false;  // logs in and then says nothing
};

// What every worker shares: the counts of clients ready and the measuring window.
struct Shared {
    std::atomic<int> ready{0};
    std::atomic<int> failed{0};
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    std::atomic<Clock::rep> until{0};
};

void flush(LoadClient& c) {
    while (!c.out.empty()) {
        ssize_t w = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (w <= 0) break;
        c.out.erase(0, std::size_t(w));
    }
}

void sendMessage(LoadClient& c, Message& m, Clock::time_point now) {
    std::string e = c.writer.encode(m);
    if (c.link.send(e.data(), std::int32_t(e.size()), seconds(now)) <= 0)
        c.step = LoadClient::Step::Failed;
    c.out += c.link.takeOutput();
    c.sentAt = now;
}

void sendNb(LoadClient& c, const NbMessage& nb, Clock::time_point now) {
    // encodeBlock keeps its bytes in one buffer for the process; the clients run on
    // several threads.
    std::uint8_t bytes[kNbEncodeBufferSize];
    int n = encodeMessage(nb, bytes);
    DataBlock block;
    block.assign(bytes, n);
    A2P a(block, n);
    sendMessage(c, a, now);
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

// One message from the service; true when it answered a request of the browsing loop.
bool handle(LoadClient& c, Message& m, Shared& shared, Clock::time_point now) {
    if (m.kind() == Plogin_ack::Kind) {
        c.link.core().resetSequence();
        return false;
    }
    if (m.kind() == Phello::Kind) {
        Chello hello;
        sendMessage(c, hello, now);
        c.step = LoadClient::Step::LoggingIn;
        NbMessage arrive{};
        arrive.type = Parrive;
        std::snprintf(arrive.u.player.nickname, 21, "%s", c.nick.c_str());
        std::snprintf(arrive.u.player.password, 9, "%s", c.password.c_str());
        sendNb(c, arrive, now);
        return false;
    }
    if (m.kind() != P2A::Kind) return false;
    auto& p = static_cast<P2A&>(m);
    NbMessage nb{};
    if (decodeMessage(p.record.data(), nb, p.length) != p.length) {
        c.step = LoadClient::Step::Failed;
        return false;
    }
    if (c.step == LoadClient::Step::LoggingIn) {
        if (nb.type != Rarrived) {
            c.step = LoadClient::Step::Failed;
            shared.failed++;
            return false;
        }
        shared.ready++;
        if (c.idle) {
            c.step = LoadClient::Step::Idle;
            return false;
        }
        c.step = LoadClient::Step::Browsing;
        c.browseStep = 0;
        browse(c, now);
        return false;
    }
    if (c.step != LoadClient::Step::Browsing) return false;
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
}

struct Worker {
    std::vector<std::unique_ptr<LoadClient>> clients;
    std::vector<double> latencies;
    std::size_t requests = 0;
};

void runWorker(Worker& w, Shared& shared) {
    int ep = epoll_create1(EPOLL_CLOEXEC);
    Clock::time_point now = Clock::now();
    for (std::size_t i = 0; i < w.clients.size(); ++i) {
        LoadClient& c = *w.clients[i];
        epoll_event e{};
        e.events = EPOLLIN | EPOLLOUT | EPOLLET;
        e.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &e);
        // Straight into the link, as through a modem of its own.
        Clogin_begin begin(String(""), String(""), String("7"), String(""));
        sendMessage(c, begin, now);
        flush(c);
    }
    Clock::time_point lastPoll = now;
    std::vector<epoll_event> events(256);
    std::string payload;
    char buffer[16384];
    while (!shared.stop.load(std::memory_order_relaxed)) {
        int n = epoll_wait(ep, events.data(), int(events.size()), 0);
        now = Clock::now();
        bool measuring = shared.measuring.load(std::memory_order_acquire) &&
                         now.time_since_epoch().count() < shared.until.load();
        for (int k = 0; k < n; ++k) {
            LoadClient& c = *w.clients[events[k].data.u64];
            // The clock of each client's own turn: a batch of events takes a while.
            now = Clock::now();
            if (events[k].events & EPOLLIN) {
                auto consume = [&](const char* bytes, std::size_t n) {
                    c.link.feed(bytes, n, seconds(now));
                    while (c.link.receive(payload)) {
                        c.in.feed(payload);
                        while (std::unique_ptr<Message> m = c.in.next()) {
                            if (!handle(c, *m, shared, now)) continue;
                            if (measuring) {
                                w.latencies.push_back(
                                    std::chrono::duration<double, std::milli>(now - c.sentAt)
                                        .count());
                                ++w.requests;
                            }
                            browse(c, now);
                        }
                    }
                };
                ssize_t got;
                while ((got = read(c.fd, buffer, sizeof buffer)) > 0) {
                    // Until the greeting, a byte at a time: the link's numbers start again at
                    // 0 once the login acknowledgement is handled, and a greeting read in one
                    // piece with it would be taken for a repeat of it.
                    if (c.step == LoadClient::Step::Greeting)
                        for (ssize_t at = 0; at < got; ++at)
                            consume(buffer + at, 1);
                    else
                        consume(buffer, std::size_t(got));
                }
                if (got == 0 && c.step != LoadClient::Step::Failed) {
                    c.step = LoadClient::Step::Failed;
                    shared.failed++;
                }
            }
            c.out += c.link.takeOutput();
            flush(c);
        }
        if (now - lastPoll >= 1s) {
            lastPoll = now;
            for (auto& c : w.clients) {
                c->link.poll(seconds(now));
                c->out += c->link.takeOutput();
                flush(*c);
            }
        }
    }
    close(ep);
}

// ---- the clients that never read ----

struct Hostile {
    int fd = -1;
    bool dialler = false; // else it asks for a picture
    bool begun = false;   // its login has begun
    std::unique_ptr<BufferedDataLink> link;
    std::unique_ptr<matchmaker::EnvelopeWriter> writer;
};

// The frame of a message from a client that never reads: its link takes the acknowledgement
// as given, or its window would close after three frames.
std::string unheard(Hostile& h, Message& m) {
    std::string payload = h.writer->encode(m);
    h.link->send(payload.data(), std::int32_t(payload.size()), 0);
    std::string frame = h.link->takeOutput();
    const char ack[3] = {0x10, 0x06, char((h.link->core().sendSequence() + 127) % 128)};
    h.link->feed(ack, sizeof ack, 0);
    h.link->takeOutput();
    return frame;
}

void hostileConnect(Hostile& h, int port) {
    h.fd = connectTo(port, false);
    h.link = std::make_unique<BufferedDataLink>();
    h.begun = false;
    h.writer = std::make_unique<matchmaker::EnvelopeWriter>();
}

void runHostiles(std::vector<Hostile>& all, int port, Shared& shared, std::atomic<int>& closed) {
    int ep = epoll_create1(EPOLL_CLOEXEC);
    auto watch = [&](std::size_t i) {
        epoll_event e{};
        e.events = EPOLLRDHUP; // never EPOLLIN: these clients do not read
        e.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, all[i].fd, &e);
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        hostileConnect(all[i], port);
        if (all[i].fd >= 0) watch(i);
    }
    std::vector<epoll_event> events(256);
    int request = 0;
    while (!shared.stop.load(std::memory_order_relaxed)) {
        int n = epoll_wait(ep, events.data(), int(events.size()), 20);
        for (int k = 0; k < n; ++k) {
            Hostile& h = all[events[k].data.u64];
            if (h.fd < 0) continue;
            close(h.fd); // the server closed it: connect again
            h.fd = -1;
            closed++;
        }
        for (std::size_t i = 0; i < all.size(); ++i) {
            Hostile& h = all[i];
            if (h.fd < 0) {
                hostileConnect(h, port);
                if (h.fd >= 0) watch(i);
                continue;
            }
            std::string bytes;
            if (h.dialler) {
                for (int k = 0; k < 64; ++k)
                    bytes += "ATD5551234\r";
            } else {
                if (!h.begun) {
                    Clogin_begin begin(String(""), String(""), String("7"), String(""));
                    bytes = unheard(h, begin);
                    h.begun = true;
                }
                CrequestChunk ask(String("http:///logo.img"), request++);
                bytes += unheard(h, ask) + std::string("\x10\x15", 2);
            }
            if (send(h.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) {
                close(h.fd);
                h.fd = -1;
                closed++;
            }
        }
    }
    for (Hostile& h : all)
        if (h.fd >= 0) close(h.fd);
    close(ep);
}

// ---- one row ----

long statusKb(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

struct Row {
    int connections = 0;
    int hostile = 0;
    int idle = 0;
    double perSecond = 0;
    double p50 = 0, p99 = 0, max = 0;
    long peakKb = 0, afterKb = 0;
    int closed = 0;
    bool ok = false;
};

// The database with the seed and one account per client, before the server starts.
bool prepare(const fs::path& db, int clients, std::string& error) {
    matchmaker::Store store;
    if (!store.open(db.string(), error)) return false;
    if (!matchmaker::loadSeed(store, MATCHMAKER_ASSETS, error, matchmaker::HashCost::Minimal))
        return false;
    if (!store.begin()) return false;
    for (int i = 0; i < clients; ++i) {
        player p{};
        std::snprintf(p.nickname, sizeof p.nickname, "LOAD%d", i);
        std::snprintf(p.cv, sizeof p.cv, "A simulated client.");
        std::string hash =
            matchmaker::hashPassword("PW" + std::to_string(i), matchmaker::HashCost::Minimal);
        if (store.insert(*tableByCode(TablePlayer), &p) == 0 ||
            !store.setPasswordHash(p.nickname, hash)) {
            error = store.lastError();
            store.rollback();
            return false;
        }
    }
    return store.commit();
}

Row runRow(Row row, int measureSeconds, int threads, const std::string& program) {
    int hostile = row.hostile;
    int clients = row.connections - hostile;
    fs::path dir = fs::temp_directory_path() / ("matchmaker_load_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    if (!prepare(dir / "load.db", clients, error)) {
        std::fprintf(stderr, "cannot prepare the database: %s\n", error.c_str());
        return row;
    }
    std::vector<std::string> args = {program,
                                     "--db",
                                     (dir / "load.db").string(),
                                     "--pages",
                                     std::string(MATCHMAKER_ASSETS) + "/pages",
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
        return row;
    }
    int port = 0;
    for (int i = 0; i < 3000 && port <= 0; ++i) {
        std::ifstream in(dir / "port");
        in >> port;
        if (port <= 0) std::this_thread::sleep_for(10ms);
    }
    Shared shared;
    std::vector<Worker> workers(std::size_t(std::max(1, std::min(threads, clients))));
    std::vector<std::thread> running;
    std::vector<Hostile> hostiles{std::size_t(hostile)};
    std::atomic<int> closed{0};
    std::thread hostileThread;
    Clock::time_point started = Clock::now();
    if (port > 0) {
        for (int i = 0; i < clients; ++i) {
            auto c = std::make_unique<LoadClient>();
            c->nick = "LOAD" + std::to_string(i);
            c->password = "PW" + std::to_string(i);
            c->idle = i >= clients - row.idle;
            c->fd = connectTo(port, true);
            if (c->fd < 0) {
                std::fprintf(stderr, "connect %d failed: %s\n", i, std::strerror(errno));
                break;
            }
            fcntl(c->fd, F_SETFL, O_NONBLOCK);
            workers[std::size_t(i) % workers.size()].clients.push_back(std::move(c));
        }
        for (Worker& w : workers)
            running.emplace_back(runWorker, std::ref(w), std::ref(shared));
        for (std::size_t i = 0; i < hostiles.size(); ++i)
            hostiles[i].dialler = i % 2 == 0;
        if (hostile > 0)
            hostileThread = std::thread(runHostiles, std::ref(hostiles), port, std::ref(shared),
                                        std::ref(closed));
    }
    // Setup grows with the clients; it is given time in proportion.
    auto setupLimit = 60s + std::chrono::milliseconds(100) * clients;
    while (port > 0 && shared.ready + shared.failed < clients &&
           Clock::now() - started < setupLimit)
        std::this_thread::sleep_for(10ms);
    int ready = shared.ready, failed = shared.failed;
    if (port > 0 && ready + failed == clients) {
        std::printf("  setup: %d clients logged in in %.1f s (%d failed)\n", ready,
                    std::chrono::duration<double>(Clock::now() - started).count(), failed);
        // The hostile ones have been at it for a moment before the clock starts.
        std::this_thread::sleep_for(1s);
        Clock::time_point from = Clock::now();
        Clock::time_point until = from + std::chrono::seconds(measureSeconds);
        shared.until = until.time_since_epoch().count();
        shared.measuring.store(true, std::memory_order_release);
        std::this_thread::sleep_until(until + 50ms);
        row.ok = true;
        double span = std::chrono::duration<double>(until - from).count();
        std::vector<double> all;
        std::size_t requests = 0;
        shared.stop = true;
        for (std::thread& t : running)
            t.join();
        running.clear();
        if (hostileThread.joinable()) hostileThread.join();
        for (Worker& w : workers) {
            all.insert(all.end(), w.latencies.begin(), w.latencies.end());
            requests += w.requests;
        }
        row.peakKb = statusKb(server, "VmHWM:");
        row.closed = closed;
        if (hostile > 0) {
            // The non-readers are gone: what the server holds now.
            std::this_thread::sleep_for(2s);
            row.afterKb = statusKb(server, "VmRSS:");
        }
        std::sort(all.begin(), all.end());
        if (all.empty()) {
            row.ok = false;
        } else {
            auto at = [&](double q) { return all[std::size_t(q * double(all.size() - 1))]; };
            row.perSecond = double(requests) / span;
            row.p50 = at(0.50);
            row.p99 = at(0.99);
            row.max = all.back();
        }
    } else {
        std::fprintf(stderr, "  setup did not finish (%d of %d logged in)\n", ready, clients);
    }
    shared.stop = true;
    for (std::thread& t : running)
        t.join();
    if (hostileThread.joinable()) hostileThread.join();
    int status = 0;
    if (waitpid(server, &status, WNOHANG) == server) {
        row.ok = false;
        std::fprintf(stderr, "  the matchmaker ended during the run (%s %d); its log:\n",
                     WIFSIGNALED(status) ? "signal" : "status",
                     WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        std::ifstream log(dir / "log.txt");
        std::string line;
        std::vector<std::string> last;
        while (std::getline(log, line)) {
            last.push_back(line);
            if (last.size() > 10) last.erase(last.begin());
        }
        for (const std::string& l : last)
            std::fprintf(stderr, "    %s\n", l.c_str());
    } else {
        if (port > 0) kill(server, SIGTERM);
        waitpid(server, &status, 0);
    }
    for (Worker& w : workers)
        for (auto& c : w.clients)
            close(c->fd);
    fs::remove_all(dir);
    return row;
}

bool number(const char* text, int min, int max, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < min || v > max) return false;
    out = int(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<Row> rows(4);
    rows[0].connections = 50;
    rows[1].connections = 1000;
    rows[2].connections = 1000;
    rows[2].idle = 950;
    rows[3].connections = 1000;
    rows[3].hostile = 100;
    int measureSeconds = 5;
    int threads = 4;
    std::string program = MATCHMAKER_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "matchmaker_load: unknown option or missing value: %s\n%s",
                         a.c_str(), usage);
            return 2;
        }
        const char* v = argv[++i];
        bool ok = true;
        if (a == "--clients") {
            rows.clear();
            std::string list = v;
            for (std::size_t at = 0; ok && at <= list.size();) {
                std::size_t comma = std::min(list.find(',', at), list.size());
                std::string item = list.substr(at, comma - at);
                std::size_t mark = item.find_first_of(":+");
                Row r;
                int n = 0, extra = 0;
                ok = number(item.substr(0, mark).c_str(), 1, 20000, n) &&
                     (mark == std::string::npos ||
                      number(item.substr(mark + 1).c_str(), 0, 20000, extra));
                if (ok && mark != std::string::npos && item[mark] == ':') {
                    ok = extra < n;
                    r.connections = n;
                    r.hostile = extra;
                } else {
                    r.connections = n + extra;
                    r.idle = extra;
                }
                rows.push_back(r);
                at = comma + 1;
            }
        } else if (a == "--seconds") {
            ok = number(v, 1, 3600, measureSeconds);
        } else if (a == "--threads") {
            ok = number(v, 1, 64, threads);
        } else if (a == "--program") {
            program = v;
        } else {
            std::fprintf(stderr, "matchmaker_load: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "matchmaker_load: bad value for %s: %s\n%s", a.c_str(), v, usage);
            return 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    // Every connection is a descriptor here and in the server, which inherits the limit.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    std::vector<Row> done;
    for (const Row& row : rows) {
        if (row.hostile)
            std::printf("%d connections, %d of which never read:\n", row.connections, row.hostile);
        else if (row.idle)
            std::printf("%d clients and %d idle connections:\n", row.connections - row.idle,
                        row.idle);
        else
            std::printf("%d clients:\n", row.connections);
        std::fflush(stdout);
        Row r = runRow(row, measureSeconds, threads, program);
        done.push_back(r);
        if (!r.ok) {
            std::printf("  no figures\n");
            continue;
        }
        // Each client has one request in flight, so the mean latency is the clients over the
        // throughput whatever the server does with its time.
        std::printf("  %.0f requests per second; reply latency p50 %.2f ms, p99 %.2f ms, max "
                    "%.2f ms (clients / throughput: %.2f ms)\n",
                    r.perSecond, r.p50, r.p99, r.max,
                    1000.0 * double(r.connections - r.hostile - r.idle) / r.perSecond);
        std::printf("  matchmaker peak memory: %.1f MB", double(r.peakKb) / 1024.0);
        if (r.hostile)
            std::printf(", %.1f MB once the non-readers stopped; %d of their connections were "
                        "closed by the server",
                        double(r.afterKb) / 1024.0, r.closed);
        std::printf("\n");
        std::fflush(stdout);
    }

    // The targets: p99 under 20 ms and memory under 256 MB with 1 000 connections, and
    // throughput at 1 000 connections at least 80 % of the 50-client figure.
    const Row* fifty = nullptr;
    for (const Row& r : done)
        if (r.ok && r.connections == 50 && r.hostile == 0 && r.idle == 0) fifty = &r;
    for (const Row& r : done) {
        if (!r.ok || r.connections < 1000) continue;
        const char* kind = r.hostile ? " with non-readers"
                           : r.idle  ? " with idle ones"
                                     : " clients";
        std::printf("%d%s: p99 %.2f ms (target < 20 ms: %s)", r.connections, kind, r.p99,
                    r.p99 < 20.0 ? "met" : "NOT met");
        if (r.hostile)
            std::printf(", peak memory %.1f MB (target < 256 MB: %s)", double(r.peakKb) / 1024.0,
                        r.peakKb < 256 * 1024 ? "met" : "NOT met");
        else if (fifty)
            std::printf(", throughput %.0f %% of the 50-client figure (target >= 80 %%: %s)",
                        100.0 * r.perSecond / fifty->perSecond,
                        r.perSecond >= 0.8 * fifty->perSecond ? "met" : "NOT met");
        std::printf("\n");
    }
    for (const Row& r : done)
        if (!r.ok) return 1;
    return 0;
}
