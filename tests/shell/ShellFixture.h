#pragma once
// The program-wide instances a piece of the shell needs, made for one test
// and cleared after it: theError, the routers "K", "M" and "L" on one error
// list, fresh input, and optionally the client API.

#include "framework/ErrorList.h"
#include "framework/LoopbackRouter.h"
#include "framework/Message.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "framework/Process.h"
#include "platform/core/BreakSignal.h"
#include "platform/input/InputHooks.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "shell/Error.h"
#include "shell/Globals.h"
#include "ui/InputRouters.h"
#include "ui/Keyboard.h"
#include "ui/MouseQueue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// The client API's trace log, written to a file of its own while it lives.
class TraceCapture {
public:
    // One file a process: the suite's tests may run side by side.
    TraceCapture()
        : path_(::testing::TempDir() + "shell-trace-" + std::to_string(getpid()) + ".txt") {
        traceLog.close();
        traceLog.clear();
        traceLog.open(path_);
    }
    ~TraceCapture() {
        traceLog.close();
        traceLog.clear();
        std::remove(path_.c_str());
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    std::string text() const {
        traceLog.flush();
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string path_;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::resetInput();
        resetKeyboard();
        MouseQueue::reset();
        MouseQueue::init(::Size(640, 480));
        theError = new Error;
        keyboardRouter = new KeyboardRouter("K", &errors_);
        mouseRouter = new MouseRouter("M", &errors_);
        loopbackRouter = new LoopbackRouter("L", &errors_);
        connectionLost = serviceUnavailable = 0;
    }
    void TearDown() override {
        if (apiState.has(ApiInitialised)) pxExit();
        apiState.clear(ApiInterrupted | ApiEofSeen | ApiUnavailable);
        delete loopbackRouter;
        delete mouseRouter;
        delete keyboardRouter;
        loopbackRouter = nullptr;
        mouseRouter = nullptr;
        keyboardRouter = nullptr;
        delete theError;
        theError = nullptr;
        connectCancelButton = nullptr;
        connectionLost = serviceUnavailable = 0;
        platform::restoreBreakDefault();
        platform::resetInput();
        resetKeyboard();
        MouseQueue::reset();
    }
    ErrorList errors_;
};

// A screen stand-in: ports on "M", "L", "K" (and "A" when the API is up);
// writes down what it receives (but pointer moves) and runs the test's reaction.
class Recorder : public Process {
public:
    using Reaction = std::function<void(Recorder&, Message*)>;
    explicit Recorder(Reaction react = nullptr)
        : mouse_(mouseRouter, this), loopback_(loopbackRouter, this),
          keyboard_(keyboardRouter, this), react_(std::move(react)) {
        if (routerA != nullptr) answers_ = new Port(routerA, this);
    }
    ~Recorder() override { delete answers_; }
    void service(Message* m) override {
        if (m->kind() != Mmouse_move::Kind) seen.push_back(m->kind());
        if (react_) react_(*this, m);
    }
    // To itself, through "L".
    void post(Message* m) { loopback_.sendTo(m, loopback_.address()); }
    Address answerAddress() const { return answers_->address(); }

    std::vector<int> seen;

private:
    Port mouse_;
    Port loopback_;
    Port keyboard_;
    Port* answers_ = nullptr;
    Reaction react_;
};
