/*
 * Runs the phase as a chain of messages: the start message opens the welcome page, the continue
 * message replaces it with the board, and a quit message closes the board and tells the owner.
 * Each alarm is passed to the screens as a tick and then asked for again. Other messages go on to
 * the owner.
 */
#include "screens/board/NoticeBoard.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/TimerRouter.h"
#include "screens/board/Board.h"
#include "screens/board/Welcome.h"
#include "service/ApiState.h"
#include "shell/Globals.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/InputRouters.h"

NoticeBoard::NoticeBoard(Address owner) : Process(""), owner_(owner) {
    traceLine("NoticeBoard");
    local_ = std::make_unique<Port>(loopbackRouter, this);
    keyboard_ = std::make_unique<Port>(keyboardRouter, this);
    timer_ = std::make_unique<Port>(routerT, this);
    answers_ = std::make_unique<Port>(routerA, this);
    Mwelcome_start start;
    // Sent last, since address() needs the local port; the welcome page opens only when service()
    // gets this.
    local_->sendTo(&start, address());
}

NoticeBoard::~NoticeBoard() {
    traceLine("~NoticeBoard");
    // The screens close while the ports still exist; stop() then drops the ports.
    board_.close();
    welcome_.close();
    stop();
}

void NoticeBoard::stop() {
    traceLine("NoticeBoard::stop()");
    local_.reset();
    keyboard_.reset();
    timer_.reset();
    answers_.reset();
}

Address NoticeBoard::address() const {
    // After stop() the address is empty.
    return local_ != nullptr ? local_->address() : Address();
}

void NoticeBoard::askForTick() {
    Malarmset alarm(kTickSeconds);
    timer_->send(&alarm);
}

void NoticeBoard::service(Message* m) {
    switch (m->kind()) {
    case Mwelcome_start::Kind:
        askForTick();
        welcome_.open(address());
        break;
    case Malarm::Kind: {
        // No destination: the newest screen gets it, and each screen passes
        // it to its owner, so the board's clocks run under its children.
        Mtime tick;
        local_->send(&tick);
        askForTick();
        break;
    }
    case Mwelcome_continue::Kind:
        welcome_.close();
        // A connection found lost at this point takes the same way out as a quit message, and no
        // board is opened.
        if (connectionLost != 0) {
            Mboard_quit lost(Board::kConnectionLost);
            local_->sendTo(&lost, address());
        } else {
            board_.open(address());
        }
        break;
    case Mboard_quit::Kind:
        quit(static_cast<Mboard_quit*>(m)->reason.text());
        break;
    default:
        local_->sendTo(m, owner_);
        break;
    }
}

void NoticeBoard::quit(const char* reason) {
    board_.close();
    // The pointer is restored only if a display exists; the owner is told either way.
    if (displayContext != nullptr && displayContext->display != nullptr)
        displayContext->display->SetCursor(kCursorPointer);
    Mnotice_end end(reason);
    local_->sendTo(&end, owner_);
}
