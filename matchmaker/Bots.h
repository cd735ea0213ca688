#pragma once
// Scripted players for the other roles of a lobby, so that one person can take
// a proposal to a game start. Each is a session of the service without a
// connection; it sends the same requests a client sends and reacts to what
// it is sent, a moment later:
// - it keeps an open proposal of its own and waits in its room; a player who
//   locks in is greeted, an offer is accepted, a parameter is set and the game
//   is started;
// - when someone else proposes a game open to anyone, a free scripted player
//   locks in and offers to play; once accepted it says so and plays when the
//   game starts;
// - it answers chat once per line, and comes back from every game after a few
//   seconds.
// Scripted players have no password: nobody can log in as one.

#include "matchmaker/Peer.h"
#include "matchmaker/Service.h"

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace matchmaker {

class Bot;

class Bots {
public:
    Bots(Service& service, int count,
         std::chrono::milliseconds delay = std::chrono::milliseconds(800));
    ~Bots();
    // Logs the players in and opens their proposals; the number that started.
    int start();
    const std::vector<std::unique_ptr<Bot>>& players() const { return bots_; }

private:
    void proposed(const proposal& p);

    Service& service_;
    int count_;
    std::chrono::milliseconds delay_;
    std::vector<std::unique_ptr<Bot>> bots_;
};

class Bot final : public Peer {
public:
    Bot(Service& service, std::string nickname, int index, std::chrono::milliseconds delay);
    ~Bot() override;

    // Logs in; false when the nickname belongs to a person.
    bool start();
    const std::string& nickname() const { return nickname_; }
    SessionId session() const { return session_; }
    // Not in someone else's room.
    bool free() const { return guestOf_ == 0; }
    std::int32_t ownProposal() const { return own_; }
    // Locks in to another player's proposal and offers to play.
    void challenge(std::int32_t proposal);

    void deliver(Message& m) override;
    void deliverAfterLinkReset(Message& m) override { deliver(m); }
    void deliverPaced(Message&) override {}
    void enterGame(char mode) override;
    // A scripted player's game talks to nobody.
    void gameBytes(const char*, std::size_t) override {}

private:
    void later(std::function<void()> action, int steps = 1);
    void react(const NbMessage& nb);
    void request(NbMessage& nb);
    void requestRecord(std::uint8_t op, TableCode table, const void* record);
    void say(const std::string& text);
    // Accepts the player's offer to its own proposal, a moment later.
    void acceptLater(std::int32_t pid, const std::string& who);
    void propose();
    void home();
    // Locks out of the room it visited, then goes home.
    void leaveVisit();

    Service& service_;
    std::string nickname_;
    int index_;
    std::chrono::milliseconds delay_;
    SessionId session_ = 0;
    std::int32_t own_ = 0;     // its own proposal
    std::int32_t guestOf_ = 0; // a proposal of someone else's that it plays for
    std::int32_t room_ = 0;    // the room it is locked in to
    std::int32_t match_ = 0;
    char mode_ = 'A';
    bool offered_ = false;
    std::shared_ptr<bool> token_ = std::make_shared<bool>(true);
};

} // namespace matchmaker
