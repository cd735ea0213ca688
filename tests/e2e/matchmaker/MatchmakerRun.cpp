/*
 * Runs the matchmaker program for a test and drives client processes against it. A run spawns the
 * program in a temporary folder, polls the port file until a port number appears, and on
 * destruction stops the program and checks its exit status. Each client is forked from the test
 * process after that, because it takes the port and folder from the run. The child speaks through
 * ClientSide and writes its report to a pipe, which the parent drains while it waits for the exit
 * status. That status, not the report text, decides whether the client succeeded.
 */
#include "MatchmakerRun.h"

#include "comms/LinkConfig.h"
#include "comms/SerialStackProvider.h"
#include "service/ClientApi.h"
#include "service/CommStack.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace mme2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A file that cannot be opened reads as an empty string, so asking for the log before the program
// has created it is no error.
std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Success shows only through running(): port_ stays 0 when the spawn fails, the program exits
// early or the wait runs out. The process id in the folder name keeps parallel test processes
// apart, while a second run of the same name within one process finds the same folder again.
MatchmakerRun::MatchmakerRun(const std::string& name, std::vector<std::string> extra, bool fresh) {
    folder_ = (fs::path(::testing::TempDir()) / ("mm_e2e_" + name + "_" + std::to_string(getpid())))
                  .string();
    if (fresh) fs::remove_all(folder_);
    fs::create_directories(folder_);
    // A kept folder may still hold the port file of the earlier run. Left there, it would end the
    // wait below at once with a port on which the new program does not listen.
    fs::remove(folder_ + "/port");
    // Port 0 lets the system pick a free port, so the real number is known only from the port
    // file.
    std::vector<std::string> args = {MATCHMAKER_PROGRAM,
                                     "--db",
                                     folder_ + "/mm.db",
                                     "--seed",
                                     MATCHMAKER_ASSETS,
                                     "--pages",
                                     std::string(MATCHMAKER_ASSETS) + "/pages",
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--port-file",
                                     folder_ + "/port",
                                     "--log",
                                     folder_ + "/log.txt",
                                     "--transcript",
                                     folder_ + "/transcript.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The pointers refer to the strings inside args, so args must not change from here until the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn returns an error number and may leave the pid unspecified on failure. Setting it
    // back to -1 keeps the destructor from signalling some other process.
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        return;
    }
    // Seeding hashes the seed's passwords before the port is open.
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        std::ifstream in(folder_ + "/port");
        if (in >> port_ && port_ > 0) return;
        int status;
        // A program that ended before it opened its port is reaped here, so the 30 seconds are not
        // waited out. Its pid must then be forgotten, since the system may give it to another
        // process.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Also finds a program that died during the test: the first waitpid then returns its status at
// once, and the check of that status fails. After kill() or a failed start pid_ is -1 and only the
// folder is dealt with.
MatchmakerRun::~MatchmakerRun() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status;
        auto deadline = Clock::now() + std::chrono::seconds(10);
        bool killed = false;
        // waitpid gives 0 as long as the program still runs. After 10 seconds SIGKILL ends it, and
        // the blocking waitpid collects it so that no zombie remains.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                killed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A clean stop (under the sanitizers also: no leak, no error).
        EXPECT_FALSE(killed) << "the matchmaker did not stop";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    // MM_E2E_KEEP=1 keeps the folder (database, log, transcript) for a look.
    if (!keep_ && !::testing::Test::HasFailure() && !std::getenv("MM_E2E_KEEP"))
        fs::remove_all(folder_);
}

// Waits until the process is really gone, so a following run on the same folder does not meet it
// still at work. With pid_ at -1 the destructor skips its check for a clean exit, which a killed
// program could not pass.
void MatchmakerRun::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    keep_ = true;
}

std::string MatchmakerRun::log() const {
    return readAll(folder_ + "/log.txt");
}

// Returns the log in both cases, so the caller still has to check for the texts. The log is read
// at least once, even with a time of zero, and an empty list of texts returns at once.
std::string MatchmakerRun::logWith(const std::vector<std::string>& texts,
                                   std::chrono::milliseconds within) const {
    auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        std::string text = log();
        bool all = true;
        for (const std::string& t : texts)
            all = all && text.find(t) != std::string::npos;
        if (all || std::chrono::steady_clock::now() >= deadline) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string MatchmakerRun::transcript() const {
    return readAll(folder_ + "/transcript.txt");
}

// In each pair [0] is the read end and [1] the write end. The channel must exist before the
// clients are forked, as they get the descriptors by inheritance.
Channel::Channel() {
    if (pipe(toB) != 0 || pipe(toA) != 0) std::abort();
}

Channel::~Channel() {
    for (int fd : {toB[0], toB[1], toA[0], toA[1]})
        if (fd >= 0) close(fd);
}

void ClientSide::note(const std::string& text) {
    std::string line = text + "\n";
    if (write(report_, line.data(), line.size()) < 0) {
        // The parent reads the exit status in any case.
    }
}

// Uses _exit so that the child does not run the exit handlers and static destructors it copied
// from the test process.
void ClientSide::fail(const std::string& why) {
    note("FAIL: " + why + (apiErrorText ? std::string(" [") + apiErrorText + "]" : ""));
    _exit(1);
}

void ClientSide::connectAndLogin(const char* nickname, const char* password) {
    check(pxConnect() == 0, "pxConnect");
    player record{};
    check(pxLogin(nickname, password, &record) == 0, std::string("pxLogin ") + nickname);
    note(std::string("logged in as ") + nickname);
}

// Events that arrive before the wanted one are dropped, not queued, so the calls must follow the
// order in which the events come. An unexpected PxError ends the child at once instead of letting
// the time run out.
ClientSide::Event ClientSide::waitFor(int code, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        PxEvent e{};
        int got = pxGetEvent(&e);
        if (got == PxNone) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        Event out;
        out.code = got;
        switch (got) {
        case PxError:
            out.text = e.u.error.text ? e.u.error.text : "";
            break;
        case PxOpen:
            out.id = e.u.open.size;
            break;
        case PxNext:
            // The size of the record is not known here. The single byte only marks that there was
            // one, and browse copies the data through pointer_; a null pointer means the end of
            // the list.
            if (e.u.next.record) out.record.assign(1, 1); // filled by browse
            pointer_ = e.u.next.record;
            break;
        case PxCreate:
        case PxFind:
        case PxUpdate:
        case PxDelete: {
            out.text = e.u.db.table;
            // The table's row supplies the number of bytes to copy. For a table that is not found
            // the record stays empty.
            const RecordTableRow* row = tableByName(e.u.db.table);
            if (row && e.u.db.record) {
                auto* p = static_cast<const unsigned char*>(e.u.db.record);
                out.record.assign(p, p + row->recordSize);
            }
            break;
        }
        case PxOffer:
        case PxRetraction:
        case PxAccept:
        case PxSelect:
        case PxReject:
        case PxDeselect:
            out.id = e.u.choice.id;
            out.nick = e.u.choice.nick;
            break;
        case PxLockin:
            out.id = e.u.lockin.roomId;
            break;
        case PxLeft:
            out.id = e.u.left.id;
            out.nick = e.u.left.nick;
            out.text = e.u.left.reason;
            break;
        case PxArrived:
            out.id = e.u.arrived.id;
            out.nick = e.u.arrived.nick;
            break;
        case PxMessage:
            out.nick = e.u.message.nick;
            out.text = e.u.message.text;
            break;
        case PxSetparam:
            out.nick = e.u.param.name;
            out.text = e.u.param.value;
            break;
        default:
            break;
        }
        // Compared before the error check, so a test can also wait for PxError itself.
        if (got == code) return out;
        note("passed over event " + std::to_string(got) + (out.text.empty() ? "" : " " + out.text));
        if (got == PxError)
            fail("error while waiting for event " + std::to_string(code) + ": " + out.text);
    }
    fail("no event " + std::to_string(code) + " within the time");
}

// Each record takes one pxFileRead, and one more read brings the null record: a list of two
// records takes three reads. PxClose then arrives without a call for it here. recordSize must fit
// the type, because that many bytes are copied from the pointer.
std::vector<std::vector<unsigned char>> ClientSide::browse(int type, int fid, const char* name,
                                                           const char* filter,
                                                           std::size_t recordSize) {
    check(pxFileOpen(type, fid, name, filter) == 0, "pxFileOpen");
    waitFor(PxOpen);
    std::vector<std::vector<unsigned char>> records;
    for (;;) {
        check(pxFileRead(fid) == 0, "pxFileRead");
        Event e = waitFor(PxNext);
        if (!pointer_) break;
        auto* p = static_cast<const unsigned char*>(pointer_);
        records.emplace_back(p, p + recordSize);
    }
    waitFor(PxClose);
    return records;
}

// The newline marks the end of a message for receive, so a text containing one would arrive as two
// messages.
void ClientSide::send(int fd, const std::string& text) {
    std::string line = text + "\n";
    check(write(fd, line.data(), line.size()) == ssize_t(line.size()), "write to the other client");
}

std::string ClientSide::receive(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Keep the client's link answering while waiting.
        pumpEvents();
        // The short poll lets pumpEvents run about every 5 ms. Reading one byte at a time leaves
        // the start of a following message in the pipe for the next call.
        if (poll(&p, 1, 5) <= 0) continue;
        char c;
        if (read(fd, &c, 1) != 1) fail("the other client went away");
        if (c == '\n') return line;
        line += c;
    }
    fail("nothing from the other client");
}

// Only the parent returns from here; the child ends with _exit in every case. A failed EXPECT
// inside the body is recorded in the child's copy of the test alone, so the body has to report
// failures through check or fail.
pid_t startClient(const MatchmakerRun& run, int report,
                  const std::function<void(ClientSide&)>& body, bool viaModem) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: a client stack of its own on a line to the matchmaker.
    std::string line = "tcp:127.0.0.1:" + std::to_string(run.port());
    // The environment and the working directory are changed after the fork, so neither the test
    // process nor other clients see it.
    if (viaModem)
        setenv("PARLOMEX_COM1", "modem", 1);
    else
        setenv("PARLOMEX_COM1", line.c_str(), 1);
    static std::string dir;
    // getpid() is the child's own number here, which gives each client its own folder.
    dir = run.folder() + "/client" + std::to_string(getpid());
    fs::create_directories(dir);
    if (chdir(dir.c_str()) != 0) _exit(3);
    ClientSide side(report);
    if (pxInit() != 0) side.fail("pxInit");
    static const char* args[] = {"client", "-cvec", "96", nullptr};
    static LinkConfig config;
    // Counts the three arguments without the closing null pointer.
    config.argc = 3;
    config.argv = const_cast<char**>(args);
    config.port = 0;
    config.speed = 38400;
    config.timeout = 10;
    config.init = "ATZ";
    config.prefix = "atdt";
    config.number = "5551234";
    if (viaModem) {
        // Through the modem the terminal server is told the test's port.
        static String command(("tcp 127.0.0.1 " + std::to_string(run.port())).c_str());
        static SerialStackProvider provider(config, nullptr, command);
        if (CommStack::bind(&provider) != nullptr) side.fail("bind");
    } else if (setupLink(config) != 0) {
        side.fail("setupLink");
    }
    body(side);
    side.note("done");
    _exit(0);
}

// Adds to text without clearing it. The pipe is emptied while waiting, since a child with a long
// report would otherwise block on a full pipe and not reach its exit.
bool finishClient(pid_t pid, int report, std::string& text, std::chrono::seconds timeout) {
    auto deadline = Clock::now() + timeout;
    int status = 0;
    bool exited = false;
    // Without O_NONBLOCK a read from a silent child would block, and the deadline would not be
    // looked at.
    int flags = fcntl(report, F_GETFL);
    fcntl(report, F_SETFL, flags | O_NONBLOCK);
    while (Clock::now() < deadline) {
        char buffer[512];
        ssize_t n;
        while ((n = read(report, buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(n));
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            // What the child wrote between the last read and its exit is still in the pipe;
            // without this second pass the final lines, such as the reason for a failure, could be
            // lost.
            while ((n = read(report, buffer, sizeof buffer)) > 0)
                text.append(buffer, std::size_t(n));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        text += "(killed: it took too long)\n";
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runClient(const MatchmakerRun& run, const std::function<void(ClientSide&)>& body,
               std::string& text, std::chrono::seconds timeout, bool viaModem) {
    int fds[2];
    if (pipe(fds) != 0) {
        text += "(no pipe for the report)\n";
        return false;
    }
    pid_t pid = startClient(run, fds[1], body, viaModem);
    // The child has its own copy of the write end. With this one closed, the pipe can reach its
    // end when the child exits.
    close(fds[1]);
    bool ok = finishClient(pid, fds[0], text, timeout);
    close(fds[0]);
    return ok;
}

} // namespace mme2e
