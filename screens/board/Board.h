/*
 * Gives each message of the board a handler of its own, bound through kMessages, and each
 * sub-screen a ChildSlot that is empty while the screen is closed. What must outlast a closed
 * child, such as the club flag, is kept in the board itself.
 */
#pragma once
// The notice board: the proposals that match the user's filter, the clocks
// and the connection watch on the 3-second tick, the offer and accept lamps,
// and the way to every screen of the logged-in phase.

#include "screens/board/BaseFilter.h"
#include "screens/board/CallBack.h"
#include "screens/board/Lamp.h"
#include "screens/board/MyDiary.h"
#include "screens/board/NewProposal.h"
#include "screens/board/ProposalScreen.h"

#include <cstdint>

// Declarations are enough here, as the handlers take the messages by reference.
class Aoffer;
class Aselect;
class Mbasefilter_cancel;
class Mbasefilter_dosearch;
class Mboard_clubs;
class Mboard_edit;
class Mboard_mydiary;
class Mboard_proposal;
class Mboard_redosearch;
class Mcallback;
class Mcallback_cancel;
class Mcallback_end;
class Mclubs_notice;
class Mgrey;
class Mmouse_lup;
class Mmydiary_notice;
class Mnewproposal_cancel;
class Mshow;
class Mtime;

class Board : public ProposalScreen {
public:
    explicit Board(Address owner);
    ~Board() override;

    static constexpr int kFid = 1;
    // These two texts go out as the reason in Mboard_quit; a quit the user asked for carries an
    // empty one.
    static constexpr const char* kConnectionLost = "Connection to Parlomex lost - try again";
    static constexpr const char* kUnavailable = "The Parlomex service is not available at present";

    const Lamp& receivedLamp() const { return received_; }
    const Lamp& acceptedLamp() const { return accepted_; }
    std::int32_t clubFlag() const { return clubFlag_; }
    // The open child of a kind, or null.
    template <class Child>
    Child* child() const;

protected:
    int handle(Message* m) override;
    // Sends the board a message to itself, so the search is redone through redo like other board
    // messages.
    void postRedo() override;

private:
    void show(Mshow&);
    void redo(Mboard_redosearch&);
    void offered(Aoffer&);
    void selected(Aselect&);
    void tick(Mtime&);
    void greyed(Mgrey&);
    void release(Mmouse_lup&);
    void quitAsked(Mcallback&);
    void callbackCancelled(Mcallback_cancel&);
    void callbackEnded(Mcallback_end&);
    void editFilter(Mboard_edit&);
    void filterCancelled(Mbasefilter_cancel&);
    void filterSearched(Mbasefilter_dosearch& m);
    void compose(Mboard_proposal&);
    void composed(Mnewproposal_cancel& m);
    void openDiary(Mboard_mydiary&);
    void diaryEnded(Mmydiary_notice&);
    void openClubs(Mboard_clubs&);
    void clubsEnded(Mclubs_notice&);
    void quit(const char* reason);

    static const MessageRow<Board> kMessages[];
    // Both refer to buttons of this screen and are set once those are built.
    Lamp received_;
    Lamp accepted_;
    // Zero until a filter search returns; handed back to the form at the next edit.
    std::int32_t clubFlag_ = 0;
    ChildSlot<MyDiary> diary_;
    ChildSlot<BaseFilter> filter_;
    ChildSlot<NewProposal> composer_;
    ChildSlot<CallBack> callBack_;
    // Held as a plain Screen, because the clubs screen is made by a factory and its type is not
    // known here.
    ChildSlot<Screen> clubs_;
};

// Full specialisations are ordinary functions, so they need inline to be defined in a header that
// several sources include.
template <>
inline MyDiary* Board::child<MyDiary>() const {
    return diary_.get();
}
template <>
inline BaseFilter* Board::child<BaseFilter>() const {
    return filter_.get();
}
template <>
inline NewProposal* Board::child<NewProposal>() const {
    return composer_.get();
}
template <>
inline CallBack* Board::child<CallBack>() const {
    return callBack_.get();
}
