#pragma once
// The lobby: one room per proposal (the room id is the proposal id), the
// sessions locked in to it, the notices of offers, choices, chat, parameters,
// cancelling and starting, and the matches that follow a start.

#include "service/NbMessage.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace matchmaker {

class Service;
struct ClientSession;
using SessionId = std::uint32_t;

class Lobby {
public:
    explicit Lobby(Service& service) : service_(service) {}

    void handle(ClientSession& s, const NbMessage& nb);
    // Cplay: the client asks to play the match of its room.
    void play(ClientSession& s, std::int32_t roomId, std::int32_t matchId, char mode);
    // The client is back from its game: its match is over.
    void returned(ClientSession& s);
    // The session leaves its room (Lleft to the others with the reason).
    void leaveRoom(ClientSession& s, const char* reason);
    // The session is gone for good.
    void forget(ClientSession& s);
    // Bytes the session's game wrote (play mode 'N'): to the other players of its match.
    void relay(ClientSession& s, const char* bytes, std::size_t n);

    // Sessions locked in to a proposal's room, in order of arrival.
    std::vector<SessionId> members(std::int32_t proposal) const;
    // A player's status letter in a room: 'A' accepted (and the proposer),
    // 'P' pending, 'R' rejected, 'L' lurking.
    char statusOf(std::int32_t proposal, const std::string& nickname);

private:
    struct Room {
        std::vector<SessionId> members;
        std::int32_t match = 0;
    };
    // A started match: the proposer and the players he accepted (in a game others may join,
    // whoever joins too), and the game bytes kept for a player who has not begun to play.
    struct Game {
        std::int32_t room = 0;
        std::set<std::string> players;
        std::set<std::string> done; // back from the game
        std::map<std::string, std::string> waiting;
        bool overflowLogged = false;
    };

    void lockin(ClientSession& s, std::int32_t pid);
    void lockout(ClientSession& s, std::int32_t roomId);
    void offer(ClientSession& s, std::int32_t pid);
    void retract(ClientSession& s, std::int32_t pid);
    void choose(ClientSession& s, const NbMessage& nb, bool accept);
    void message(ClientSession& s, const NbMessage& nb);
    void setParameter(ClientSession& s, const NbMessage& nb);
    void cancel(ClientSession& s, std::int32_t roomId);
    void start(ClientSession& s, std::int32_t roomId);

    // True when the session is the proposal's proposer; else refuses the request.
    bool isProposer(ClientSession& s, std::int32_t pid, std::uint8_t cmd, const char* what);
    // True when the session is locked in to the room; else refuses the request.
    bool isMember(ClientSession& s, std::int32_t pid, std::uint8_t cmd);
    bool hasOffer(std::int32_t pid, const std::string& nickname);
    // The error reply to a notice that does not fit the room, with a log line.
    void refuse(ClientSession& s, std::uint8_t cmd, const std::string& reason);
    void endMatchIfOver(std::int32_t match);
    // Sends the notice to every member of the room but `except`.
    void notify(std::int32_t room, const NbMessage& nb, SessionId except = 0);
    NbMessage choice(std::uint8_t type, std::int32_t pid, const std::string& nick) const;

    Service& service_;
    std::map<std::int32_t, Room> rooms_;
    std::map<std::int32_t, Game> matches_;
};

} // namespace matchmaker
