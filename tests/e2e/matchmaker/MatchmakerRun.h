#pragma once
// The matchmaker program started on a free port with the shipped seed data,
// and clients that are whole client stacks (the client API over the serial
// stack on a TCP line, through the modem script and the data link). The
// client API keeps its state per process, so every client runs in a child
// process of its own; it reports what it saw on a pipe and ends with _exit.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace mme2e {

class MatchmakerRun {
public:
    // Starts the program with its own database in a fresh folder, or (fresh
    // false) again on the folder an earlier run of that name kept.
    explicit MatchmakerRun(const std::string& name, std::vector<std::string> extra = {},
                           bool fresh = true);
    ~MatchmakerRun();
    MatchmakerRun(const MatchmakerRun&) = delete;
    MatchmakerRun& operator=(const MatchmakerRun&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    const std::string& folder() const { return folder_; }
    std::string log() const;
    // The log once it holds every one of `texts`, or as it is after `within`: what the
    // server does after a client has gone (the hang-up, the close) is logged a little later.
    std::string logWith(const std::vector<std::string>& texts,
                        std::chrono::milliseconds within = std::chrono::seconds(10)) const;
    std::string transcript() const;
    // The folder stays after this run (for a run that follows it).
    void keepFolder() { keep_ = true; }
    // Ends the program at once, as a crash or a power cut would (SIGKILL); the
    // folder stays for a run that follows it.
    void kill();

private:
    std::string folder_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool keep_ = false;
};

// A two-way byte pipe between two child processes.
struct Channel {
    int toB[2] = {-1, -1};
    int toA[2] = {-1, -1};
    Channel();
    ~Channel();
};

// What one child can do: speak to the service through the client API.
class ClientSide {
public:
    explicit ClientSide(int report) : report_(report) {}
    // Writes a line of the report.
    void note(const std::string& text);
    // Fails the child with the reason (the report shows it).
    [[noreturn]] void fail(const std::string& why);
    void check(bool ok, const std::string& what) {
        if (!ok) fail(what);
    }

    // pxConnect and pxLogin (nickname and password as given).
    void connectAndLogin(const char* nickname, const char* password);
    // Waits for an event of that code (others are noted and passed over).
    struct Event;
    Event waitFor(int code, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // A whole list: every record it sends, copied.
    std::vector<std::vector<unsigned char>> browse(int type, int fid, const char* name,
                                                   const char* filter, std::size_t recordSize);

    // Messages between two children of one test.
    void send(int fd, const std::string& text);
    std::string receive(int fd, std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    int report_;
    const void* pointer_ = nullptr; // the record of the last Anext
};

struct ClientSide::Event {
    int code = 0;
    std::int32_t id = 0;
    std::string nick;
    std::string text;
    std::vector<unsigned char> record; // the record of a database answer
};

// Runs `body` in a child process with a client API bound to the matchmaker's
// port; returns the child's pid. The report goes to the pipe `report`. The
// line is raw TCP to the matchmaker, or (viaModem) the virtual modem, whose
// terminal server opens the TCP connection.
pid_t startClient(const MatchmakerRun& run, int report,
                  const std::function<void(ClientSide&)>& body, bool viaModem = false);
// Waits for the child; its report and whether it succeeded.
bool finishClient(pid_t pid, int report, std::string& text,
                  std::chrono::seconds timeout = std::chrono::seconds(40));
// Both in one: runs the body in a child client to its end; its report and
// whether it succeeded.
bool runClient(const MatchmakerRun& run, const std::function<void(ClientSide&)>& body,
               std::string& text, std::chrono::seconds timeout = std::chrono::seconds(40),
               bool viaModem = false);

} // namespace mme2e
