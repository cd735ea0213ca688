#pragma once
// The matchmaking service at the level of messages: sessions, the connection
// phase, login and registration, and the dispatch of every request to the
// database rules, the lists, the lobby and the pages. One thread; the peers
// (connections, scripted players) hand it what their client sent and it
// answers through them.

#include "matchmaker/Catalogue.h"
#include "matchmaker/Log.h"
#include "matchmaker/Passwords.h"
#include "matchmaker/Peer.h"
#include "matchmaker/Store.h"
#include "service/NbMessage.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Message;

namespace matchmaker {

class Database;
class Lists;
class Lobby;
class Pages;

using SessionId = std::uint32_t;

struct ServiceConfig {
    std::string pages;              // page root; empty: every page is "not found"
    std::int32_t chunkBytes = 1024; // data bytes per Rread, PloadChunk and PloadFile
    std::string helloName;          // the greeting's name (the client's debug-log nickname)
    bool sendClubPasswords = true;  // club records in lists carry their password
    int roomCapacity = 16;          // players locked in to one proposal at most
};

enum class SessionState : std::uint8_t {
    Connected, // nothing received yet
    Greeted,   // login begun: acknowledged and greeted
    LoggingIn, // the password is being checked, or its refusal held back
    LoggedIn,
    Left, // logged out (Cdisconnect); the connection is ending
};

// A list the client has opened: the records it matched when it was opened.
struct OpenList {
    std::int32_t seq = 0;
    std::int32_t slot = 1;
    std::vector<std::vector<std::uint8_t>> records; // encoded
};

struct ClientSession {
    SessionId id = 0;
    Peer* peer = nullptr;
    SessionState state = SessionState::Connected;
    std::int32_t userId = 0;
    std::string nickname;  // while logged in (and while a login of it is checked)
    std::int32_t room = 0; // proposal id of the room it is locked in to
    std::map<std::int32_t, OpenList> lists;
    std::int32_t listSeq = 0;
    std::int32_t match = 0; // the match it was told to play, until it ends
    bool bot = false;
    bool busy = false;    // a password job of its request is running
    int failedLogins = 0; // wrong passwords on this connection
    // What arrived while the password was being checked, handled afterwards.
    std::vector<std::unique_ptr<Message>> deferred;

    bool loggedIn() const { return state == SessionState::LoggedIn; }
};

class Service {
public:
    using Clock = std::chrono::steady_clock;

    Service(Store& store, PasswordHasher& hasher, ServiceConfig config, Log& log,
            Transcript& transcript);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // A new session for a peer; `label` is logged with it.
    SessionId open(Peer* peer, const std::string& label, bool bot = false);
    // A scripted player's session, logged in at once. The player is created
    // without a password when missing; 0 when the nickname belongs to a person.
    SessionId openScripted(Peer* peer, const std::string& nickname);
    // A whole message the session's client sent.
    void receive(SessionId id, Message& m);
    // The connection has gone: the user leaves his rooms and is offline.
    void close(SessionId id);
    // The session's client is back from its game.
    void returned(SessionId id);
    // Bytes the session's game wrote while it owns the line (play mode 'N').
    void relay(SessionId id, const char* bytes, std::size_t n);
    // Runs the timers that are due; `now` from Clock.
    void tick(Clock::time_point now);
    // When the next timer is due (max() when none).
    Clock::time_point nextTimer() const;

    // Runs `action` `delay` after the current time (as of the last tick).
    void schedule(std::chrono::milliseconds delay, std::function<void()> action);
    Clock::time_point now() const { return now_; }

    // For the parts of the service.
    ClientSession* session(SessionId id);
    // The logged-in session of a nickname (there is at most one), or null.
    ClientSession* sessionOf(const std::string& nickname);
    void send(ClientSession& s, Message& m);
    void sendNb(ClientSession& s, const NbMessage& nb);
    void sendPaced(ClientSession& s, Message& m);
    // A database reply: `type` with the table's name and the encoded record.
    void sendRecord(ClientSession& s, std::uint8_t type, const RecordTableRow& row,
                    const void* record);
    void sendError(ClientSession& s, std::uint8_t cmd, const std::string& reason);
    void log(const ClientSession& s, const std::string& text);
    // Handles what arrived while the session was busy.
    void runDeferred(ClientSession& s);
    void log(SessionId id, const std::string& text);

    Store& store() { return store_; }
    Catalogue& catalogue() { return catalogue_; }
    const ServiceConfig& config() const { return config_; }
    Lobby& lobby() { return *lobby_; }
    PasswordHasher& hasher() { return hasher_; }

    // Called with every proposal that is created (the scripted players watch this).
    std::function<void(const proposal&)> onProposalCreated;

private:
    void dispatch(ClientSession& s, Message& m);
    void request(ClientSession& s, const NbMessage& nb);
    void arrive(ClientSession& s, const NbMessage& nb);
    void finishLogin(SessionId id, const std::string& nickname, bool ok);
    void refuseLogin(SessionId id, const std::string& nickname);
    void signOn(ClientSession& s, std::int32_t userId, const std::string& nickname);
    void signOff(ClientSession& s);
    void leave(ClientSession& s, const char* reason);

    Store& store_;
    PasswordHasher& hasher_;
    ServiceConfig config_;
    Log& log_;
    Transcript& transcript_;
    Catalogue catalogue_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<Lists> lists_;
    std::unique_ptr<Lobby> lobby_;
    std::unique_ptr<Pages> pages_;
    // Looked up on every message: hashed, so a thousand sessions cost what ten do.
    std::unordered_map<SessionId, ClientSession> sessions_;
    std::unordered_map<std::string, SessionId> signedOn_; // logged-in sessions by nickname
    // Wrong passwords per nickname: each makes the next refusal wait longer.
    struct LoginFailures {
        int count = 0;
        Clock::time_point last{};
    };
    std::map<std::string, LoginFailures> loginFailures_;
    SessionId nextId_ = 1;
    Clock::time_point now_ = Clock::now();
    std::multimap<Clock::time_point, std::function<void()>> timers_;
};

} // namespace matchmaker
