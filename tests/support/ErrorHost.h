#pragma once
// The login process's part in a screen's errors, for a screen on the bench:
// each Mdisperror opens the error screen (the reporting screen its owner, the
// older one deleted first), Mdisperror_continue deletes it, and everything
// that arrives is handed on to the recording owner as well.

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "framework/Process.h"
#include "shell/ChildSlot.h"
#include "shell/DispError.h"
#include "shell/Globals.h"

#include <string>
#include <vector>

class ErrorHost : public Process {
public:
    explicit ErrorHost(Address recorder) : Process("errorhost"), recorder_(recorder) {}
    ~ErrorHost() override { error_.close(); }

    Address address() const { return port_.address(); }
    DispError* error() const { return error_.get(); }
    // The text of each error screen opened, in order.
    const std::vector<std::string>& shown() const { return shown_; }

    void service(Message* m) override {
        if (m->kind() == Mdisperror::Kind) {
            auto* e = static_cast<Mdisperror*>(m);
            shown_.emplace_back(e->text.text());
            error_.open(e->text.text(), Address(e->sender), e->level);
        } else if (m->kind() == Mdisperror_continue::Kind) {
            error_.close();
        }
        port_.sendTo(m, recorder_);
    }

private:
    Address recorder_;
    Port port_{loopbackRouter, this};
    ChildSlot<DispError> error_;
    std::vector<std::string> shown_;
};
