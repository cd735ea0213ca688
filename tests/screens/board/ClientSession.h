// The client's main loop in an end-to-end child, a turn at a time: the API's
// routers and the latches, then the screens' routers; and the person at its
// keyboard, whose every input line is followed by a few turns.
#pragma once

#include "MatchmakerRun.h"
#include "ScreenRig.h"

#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

class ClientSession {
public:
    ClientSession(mme2e::ClientSide& side, std::string shotPrefix)
        : side_(side), shotPrefix_(std::move(shotPrefix)) {}

    void turn() {
        int bits = pumpEvents();
        if ((bits & PumpEof) != 0) connectionLost = 1;
        if ((bits & PumpUnavailable) != 0) serviceUnavailable = 1;
        rig.pump(1);
    }
    // Turns until the condition holds; the child fails after the timeout.
    void until(const std::function<bool()>& done, const std::string& what) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) side_.fail("timed out: " + what);
            turn();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        side_.note(what);
    }
    // Each line of the script, then the client's answer to it.
    void play(const std::string& script) {
        std::size_t start = 0;
        while (start < script.size()) {
            std::size_t end = script.find('\n', start);
            if (end == std::string::npos) end = script.size();
            rig.play(script.substr(start, end - start) + "\n");
            for (int i = 0; i < 20; ++i)
                turn();
            start = end + 1;
        }
    }
    void shot(const std::string& name) { rig.shot(shotPrefix_ + name); }

    ScreenRig rig;

private:
    mme2e::ClientSide& side_;
    std::string shotPrefix_;
};
