#pragma once
// The logged-in phase: a process, not a screen. It owns the welcome page and
// then the notice board, one after the other, keeps the 3-second tick that
// every screen of the phase receives as Mtime, and ends the phase with
// Mnotice_end to its owner.

#include "framework/Address.h"
#include "framework/Port.h"
#include "framework/Process.h"
#include "shell/ChildSlot.h"

#include <memory>

class Board;
class Welcome;

class NoticeBoard : public Process {
public:
    explicit NoticeBoard(Address owner);
    ~NoticeBoard() override;

    void service(Message* m) override;
    void stop();

    Address address() const;
    // The screen of the phase, or null (for tests).
    Board* board() const { return board_.get(); }
    Welcome* welcome() const { return welcome_.get(); }

    static constexpr int kTickSeconds = 3;

private:
    void askForTick();
    void quit(const char* reason);

    Address owner_;
    std::unique_ptr<Port> local_;
    std::unique_ptr<Port> keyboard_;
    std::unique_ptr<Port> timer_;
    std::unique_ptr<Port> answers_;
    ChildSlot<Board> board_;
    ChildSlot<Welcome> welcome_;
};
