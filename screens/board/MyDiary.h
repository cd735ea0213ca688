#pragma once
// The user's diary: the proposals the service files under the user, in the
// board's columns and with its lock-in and CV, and the way to the user's own
// registration details. It lies over the lower part of the board; the tick
// and the offer notices go on to the board.

#include "screens/board/ProposalScreen.h"
#include "screens/login/Register.h"

class Mmouse_lup;
class Mmydiary_mydetails;
class Mmydiary_redosearch;
class Mregister_end;
class Mshow;

class MyDiary : public ProposalScreen {
public:
    explicit MyDiary(Address owner);
    ~MyDiary() override;

    static constexpr int kFid = 11;
    // The details form while it is open (tests).
    Register* details() const { return details_.get(); }

protected:
    int handle(Message* m) override;
    void postRedo() override;

private:
    void show(Mshow&);
    void redo(Mmydiary_redosearch&);
    void release(Mmouse_lup&);
    void openDetails(Mmydiary_mydetails&);
    void detailsEnded(Mregister_end&);

    static const MessageRow<MyDiary> kMessages[];
    ChildSlot<Register> details_;
};
