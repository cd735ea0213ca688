/*
 * Builds the global display, input and message routing state that a screen needs, drives it by
 * hand and takes it down again. The constructor resets what an earlier rig may have left, then
 * makes display, image table, routers and owner in that order, because each step relies on the
 * ones before it. Tests then call pump or play to have messages delivered, and the recording owner
 * keeps what reaches it as printed text. The state lives in globals and in the process's current
 * directory, so only one rig can exist at a time.
 */
#include "ScreenRig.h"

#include "framework/Dispatch.h"
#include "framework/LoopbackRouter.h"
#include "framework/Message.h"
#include "framework/Port.h"
#include "platform/input/InputHooks.h"
#include "platform/input/InputScript.h"
#include "platform/video/Graphics.h"
#include "platform/video/VideoBackend.h"
#include "service/ApiState.h"
#include "shell/Globals.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/ImageFile.h"
#include "ui/ImageTable.h"
#include "ui/InputRouters.h"
#include "ui/Keyboard.h"
#include "ui/MouseQueue.h"
#include "ui/ToolkitHooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

// Turns a fatal error into an exception, so it unwinds to the test instead of returning to the
// code that reported it.
void throwingFatal(const char* text, int) {
    throw std::runtime_error(std::string("fatal: ") + text);
}

bool hasError(Router* r) {
    return r != nullptr && r->errors() != nullptr && r->errors()->lastCode() != 0;
}

} // namespace

RecordingOwner::RecordingOwner() : Process("owner") {
    // The port is opened on the global router of that moment, so loopbackRouter must exist before
    // an owner is made.
    port_ = std::make_unique<Port>(loopbackRouter, this);
}

RecordingOwner::~RecordingOwner() = default;

void RecordingOwner::service(Message* m) {
    // Only the printed text and the kind are kept, at the same index in both lists, so no pointer
    // to the message outlives the call.
    std::ostringstream text;
    printMessage(text, *m);
    got_.push_back(text.str());
    kinds_.push_back(m->kind());
}

Address RecordingOwner::address() const {
    return port_->address();
}

void RecordingOwner::send(Message& m, Address to) {
    port_->sendTo(&m, to);
}

int RecordingOwner::count(int kind) const {
    int n = 0;
    for (int k : kinds_)
        n += k == kind;
    return n;
}

std::string RecordingOwner::last(int kind) const {
    // Testing before the decrement lets the unsigned index stop at zero, also when nothing was
    // recorded.
    for (size_t i = kinds_.size(); i-- > 0;)
        if (kinds_[i] == kind) return got_[i];
    return "";
}

ScreenRig::ScreenRig() {
    platform::resetInput();
    platform::setVideoBackend(platform::makeHeadlessBackend());
    platform::resetGraphics();
    MouseQueue::reset();
    resetKeyboard();
    closeImageFile();
    setFatalHook(&throwingFatal);
    setToolkitTrace(&toolkitTrace_);
    // The old directory has to be read before the change to the asset folder, as the destructor
    // returns to it.
    previousDir_ = std::filesystem::current_path().string();
    std::filesystem::current_path(PARLOMEX_UI_ASSET_DIR);
    context_ = new DisplayContext();
    if (StartDisplay(context_) != 0) throw std::runtime_error("StartDisplay failed");
    table_ = new ImageTable();
    if (table_->Load() != 0) throw std::runtime_error("image table failed");
    keyboardRouter = new KeyboardRouter("K", &errors_);
    mouseRouter = new MouseRouter("M", &errors_);
    loopbackRouter = new LoopbackRouter("L", &errors_);
    owner_ = std::make_unique<RecordingOwner>();
}

ScreenRig::~ScreenRig() {
    // The owner's port is attached to loopbackRouter, so the owner has to go before the router
    // does.
    owner_.reset();
    delete loopbackRouter;
    delete mouseRouter;
    delete keyboardRouter;
    loopbackRouter = nullptr;
    mouseRouter = nullptr;
    keyboardRouter = nullptr;
    delete table_;
    StopDisplay(context_);
    delete context_;
    closeImageFile();
    setFatalHook(nullptr);
    setToolkitTrace(nullptr);
    std::filesystem::current_path(previousDir_);
}

void ScreenRig::pump(int turns) {
    for (int i = 0; i < turns; ++i) {
        // routerA is optional; it delivers at most one message a turn, whereas "L" is emptied,
        // including messages posted during its own deliveries.
        if (routerA != nullptr && !hasError(routerA)) dispatchOne(routerA);
        MouseQueue::poll();
        while (loopbackRouter->poll() > 0 && !hasError(loopbackRouter))
            dispatchOne(loopbackRouter);
        // The counter outlives the call, so pump(1) twice serves the keyboard and then the mouse.
        Router* input = half_++ % 2 == 0 ? static_cast<Router*>(keyboardRouter)
                                         : static_cast<Router*>(mouseRouter);
        // An input router with an error ends the whole pump, not just this turn.
        if (hasError(input)) return;
        dispatchOne(input);
    }
}

void ScreenRig::play(const std::string& script) {
    std::string error;
    ASSERT_TRUE(platform::loadInputScriptText(script, &error)) << error;
    // The bound turns a script that never finishes into a failure instead of a hang.
    for (int i = 0; i < 10000 && platform::inputScriptActive(); ++i)
        pump(1);
    ASSERT_FALSE(platform::inputScriptActive()) << "the script did not run to its end";
    // The script may end with messages still queued, and these extra turns let them be delivered.
    pump(8);
}

void ScreenRig::hideCursor() {
    context_->display->SetCursor(kCursorNone);
}

std::string ScreenRig::shot(const std::string& name) const {
    std::string path = std::string(PARLOMEX_BUILD_DIR) + "/shots/" + name + ".png";
    std::filesystem::create_directories(std::string(PARLOMEX_BUILD_DIR) + "/shots");
    platform::saveScreenshot(path.c_str());
    return path;
}
