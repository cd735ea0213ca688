#pragma once
// The lobby of one proposal: the proposal itself, the players of its room with
// their offers and presence, the game's parameters, a chat, and the actions
// of the proposer (start, accept, reject, set a parameter) and of the other
// players (challenge, join), with withdraw, a player's CV and the way back to
// the board for everybody. When the service says play, it runs the agreed
// game. The owner (the board or the diary) deletes it on Mcandidate_notice.
//
// Every action that changes the room writes its database record first and
// tells the room only once the service has answered the write; meanwhile the
// request waits in `pending` with the data it was made with.

#include "screens/lobby/ColumnTable.h"
#include "service/Records.h"
#include "shell/ChildSlot.h"
#include "shell/MessageTable.h"
#include "shell/Screen.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Aaccept;
class Aarrived;
class Acancel;
class Aclose;
class Acreate;
class Adelete;
class Adeselect;
class Aendplay;
class Aleft;
class Amessage;
class Anext;
class Aoffer;
class Aopen;
class Aplay;
class Areject;
class Aretract;
class Aretraction;
class Aselect;
class Asetparam;
class Astart;
class Aupdate;
class Awithdrawn;
class Mcandidate_join;
class Merror;
class Mkey;
class Mmouse_lup;
class Mparambox_cancel;
class Mparambox_ok;
class Mplayercv_ok;
class Mproto;
class Mshow;
class Mtime;
class Overlay;
class ParamBox;
class PlayerCV;

class Candidate : public Screen {
public:
    // The texts are the board's row: game, proposer, start time and skill
    // range; the play mode text starts with the proposal's play-mode letter.
    Candidate(Address owner, std::int32_t proposalId, const char* game, const char* proposer,
              const char* start, const char* skill, std::int32_t isProposer, const char* playMode);
    ~Candidate() override;

    // The request waiting for its answer; 4 is never used.
    enum Request : std::uint8_t {
        NoRequest = 0,
        ChallengeRequest = 1, // offer created, then pxOffer
        RetractRequest = 2,   // own offer deleted, then pxRetract
        CancelRequest = 3,    // proposal withdrawn, then pxCancel
        ChatRequest = 5,      // chat created, then pxMessage
        AcceptRequest = 6,    // offer accepted, then pxAccept
        RejectRequest = 7,    // offer rejected, then pxReject
        ParameterRequest = 8, // parameter updated, then pxSetParam
    };
    std::uint8_t waitingFor() const { return pending(); }

    // The file id under which the lobby reads the values a game offers for a
    // parameter, to check the values other players set.
    static constexpr int kOfferedFid = 15;
    // Ticks (Mtime) a launch waits for those values before it runs the game
    // with the ones not read yet unchecked.
    static constexpr int kLaunchWaitTicks = 4;

protected:
    int handle(Message* m) override;

private:
    // The room's lists and announcements.
    void show(Mshow&);
    void opened(Aopen&);
    void next(Anext&);
    void closed(Aclose&);
    void arrived(Aarrived&);
    void left(Aleft&);
    void offered(Aoffer&);
    void selected(Aselect&);
    void deselected(Adeselect&);
    void accepted(Aaccept&);
    void rejected(Areject&);
    void retraction(Aretraction&);
    void parameterSet(Asetparam&);
    void chatArrived(Amessage&);
    void cancelled(Acancel&);
    void withdrawn(Awithdrawn&);

    // The user's actions and the answers to their writes.
    void release(Mmouse_lup&);
    void key(Mkey&);
    void created(Acreate&);
    void deleted(Adelete&);
    void updated(Aupdate&);
    void retracted(Aretract&);
    void parameterChosen(Mparambox_ok&);
    void parameterDropped(Mparambox_cancel&);
    void cvDone(Mplayercv_ok&);
    void refused(Merror&);
    void garbled(Mproto&);
    void refusal(Message& m);

    // Start, play and the end of the match.
    void started(Astart&);
    void join(Mcandidate_join&);
    void play(Aplay&);
    void endPlay(Aendplay&);
    void tick(Mtime&);

    // Helpers of the lists.
    bool mine(const char* nickname) const;
    bool thisProposal(std::int32_t id) const { return id == proposalId_; }
    void setStatus(const char* nickname, char status, const char* markIfNew);
    void addUser(const user& u);
    void addOffer(const offer& o);
    void checkOffered(int row);
    bool offeredListed();
    void readOffered();
    void uncheckable(const char* why);
    bool checkRefused();
    enum class Verdict : std::uint8_t { Allowed, Refused, Unknown };
    Verdict verdict(int row, const char* value) const;

    // Helpers of the actions.
    void act(int row);
    bool ask(int result, std::uint8_t request);
    void writeOffer(char status, const char* nickname, int (*call)(int, const void*),
                    std::uint8_t request);
    void withdraw();
    void sendChat();
    void answered(std::int16_t kind);
    const char* selectedPlayer() const;

    // Helpers of the play.
    enum class Agreed : std::uint8_t { Ready, NotOffered, Unknown };
    Agreed parameterText(std::string& text) const;
    void launch();
    void stopWaitingToLaunch();
    void reduceButtons();

    static const MessageRow<Candidate> kMessages[];

    std::int32_t proposalId_;
    std::int32_t isProposer_;
    char playMode_;
    ColumnTable room_;   // nickname, status name, presence mark
    ColumnTable params_; // name, value

    // The data of the waiting request, kept from the moment it was made.
    struct Held {
        std::string nickname; // accept, reject
        std::string text;     // chat
        std::string name;     // parameter
        std::string value;    // parameter
    } held_;
    std::string parameterName_; // of the open parameter box

    // The values the game offers per parameter row.
    struct Offered {
        enum State : std::uint8_t {
            Unread,    // not known yet
            Read,      // values holds all of them
            Unchecked, // they could not be read
        } state = Unread;
        std::vector<std::string> values;
    };
    std::vector<Offered> offered_;
    int checking_ = -1; // the parameter row being read under kOfferedFid
    enum CheckPhase : std::uint8_t { NoCheck, CheckOpening, CheckReading } checkPhase_ = NoCheck;
    // The order in which the check's open and the user's request went out:
    // the service answers in order, so a refusal is the one of the older.
    std::uint32_t sends_ = 0, checkSentAt_ = 0, requestSentAt_ = 0;
    int launchWait_ = -1; // ticks an Aplay has waited for the checks; -1 none waits

    std::unique_ptr<Overlay> cover_; // the black screen while a game runs
    ChildSlot<ParamBox> paramBox_;
    ChildSlot<PlayerCV> playerCv_;
};
