#pragma once
// A test bench for screens: the headless display with this build's resources,
// the button image table, the routers "K", "M" and "L" with their shared error
// list, an owner that records what reaches it, and a loop that delivers like
// the client's own (answers, the mouse queue, all of "L", then one key or
// mouse message a half-turn).

#include "framework/Address.h"
#include "framework/ErrorList.h"
#include "framework/Process.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

class DisplayContext;
class ImageTable;
class Message;
class Port;

// Records every message it is given, printed, and keeps the last of each kind.
class RecordingOwner : public Process {
public:
    RecordingOwner();
    ~RecordingOwner() override;
    void service(Message* m) override;

    Address address() const;
    // Sends a message on "L" from the owner.
    void send(Message& m, Address to);
    // The printed messages in arrival order.
    const std::vector<std::string>& got() const { return got_; }
    // How many of a kind arrived.
    int count(int kind) const;
    // The printed form of the last message of a kind, "" when none came.
    std::string last(int kind) const;
    void clear() { got_.clear(), kinds_.clear(); }

private:
    std::unique_ptr<Port> port_;
    std::vector<std::string> got_;
    std::vector<int> kinds_;
};

class ScreenRig {
public:
    // Starts the display and the routers; the owner is made last, so it holds
    // the newest port until a screen is made.
    ScreenRig();
    ~ScreenRig();

    RecordingOwner& owner() { return *owner_; }
    ErrorList& errors() { return errors_; }

    // Runs `turns` half-turns of the delivery loop.
    void pump(int turns = 8);
    // Runs an input script (platform/input/InputScript.h) to its end, pumping.
    void play(const std::string& script);
    // So pixel probes see only what the screens drew.
    void hideCursor();
    // Writes a screenshot (indexed PNG) into the build folder; returns its path.
    std::string shot(const std::string& name) const;

private:
    ErrorList errors_;
    DisplayContext* context_ = nullptr;
    ImageTable* table_ = nullptr;
    std::unique_ptr<RecordingOwner> owner_;
    std::string previousDir_;
    std::ostringstream toolkitTrace_;
    int half_ = 0;
};
