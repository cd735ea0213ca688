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
    // Sends the notice to every member of the room but `except`.
    void notify(std::int32_t room, const NbMessage& nb, SessionId except = 0);
    NbMessage choice(std::uint8_t type, std::int32_t pid, const std::string& nick) const;

    Service& service_;
    std::map<std::int32_t, Room> rooms_;
};

} // namespace matchmaker
