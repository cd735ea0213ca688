/*
 * Brings the communication stack up and down, with its state in one function-local instance that
 * the static methods share. bind supplies the provider; start passes it a new handle, opens and
 * connects that handle, then lays the adapter and the router over it. stop takes the layers down
 * from the top. started_ is set only when all of start has succeeded, so after a failed start stop
 * does nothing and start can be tried again.
 */
#include "service/CommStack.h"

#include "comms/StackProvider.h"
#include "comms/StreamHandle.h"
#include "framework/ErrorList.h"
#include "framework/Messages.h"
#include "framework/StreamRouter.h"
#include "service/ApiState.h"
#include "service/ClientIo.h"
#include "service/StreamAdapter.h"

int (*idleHook)() = nullptr;
const char* ipAddressSetting = nullptr;
const char* const defaultServiceHost = "127.0.0.1";

String serviceCommand() {
    String command("tcp ");
    command.append(ipAddressSetting && *ipAddressSetting ? ipAddressSetting : defaultServiceHost);
    command.append(" 7018");
    return command;
}

CommStack::CommStack() : Process("") {}

CommStack::~CommStack() = default;

void CommStack::service(Message*) {}

CommStack& CommStack::instance() {
    static CommStack holder;
    return holder;
}

const char* CommStack::bind(StackProvider* provider) {
    CommStack& s = instance();
    // Refused while running, so that stop reaches the same provider that start used.
    if (s.started_) return "Already started";
    s.provider_ = provider;
    return nullptr;
}

StreamRouter* CommStack::start(ErrorList& errors) {
    CommStack& s = instance();
    if (s.started_) {
        errors.add(ErrComms, "Communication stack already started");
        return nullptr;
    }
    s.handle_ = new StreamHandle;
    if (!s.provider_) {
        // The handle of a start without a provider is not kept.
        delete s.handle_;
        s.handle_ = nullptr;
        errors.add(ErrComms, "No bound communication stack");
        return nullptr;
    }
    s.lineHolder_ = nullptr;
    // The provider reports failure as text and success as null. Its stop is called only by the
    // later failure paths, once its start has succeeded.
    if (const char* failure = s.provider_->start(s.handle_, &s.lineHolder_)) {
        delete s.handle_;
        s.handle_ = nullptr;
        s.lineHolder_ = nullptr;
        errors.add(ErrComms, failure);
        return nullptr;
    }
    if (s.handle_->open() < 0) {
        s.provider_->stop(s.handle_);
        delete s.handle_;
        s.handle_ = nullptr;
        s.lineHolder_ = nullptr;
        errors.add(ErrComms, "Start failed");
        return nullptr;
    }
    // A failure here has one more step to undo than a failed open: the handle is closed first,
    // then given to the provider's stop, and deleted last.
    if (s.handle_->connect() != 0) {
        s.handle_->close();
        s.provider_->stop(s.handle_);
        delete s.handle_;
        s.handle_ = nullptr;
        s.lineHolder_ = nullptr;
        errors.add(ErrComms, "Connect failed");
        return nullptr;
    }
    s.adapter_ = new StreamAdapter(s.handle_, &errors);
    s.router_ = new StreamRouter(s.adapter_, "C", &errors);
    s.started_ = true;
    return s.router_;
}

void CommStack::stop() {
    CommStack& s = instance();
    if (!s.started_) return;
    // The router was built on the adapter and the adapter on the handle, so each is deleted before
    // the object it was built on.
    delete s.router_;
    s.router_ = nullptr;
    delete s.adapter_;
    s.adapter_ = nullptr;
    // After an end of file has been seen, draining and disconnecting are skipped; the local
    // teardown below runs either way.
    if (!apiState.has(ApiEofSeen)) {
        s.provider_->drain();
        s.handle_->disconnect();
    }
    s.handle_->close();
    s.provider_->stop(s.handle_);
    // The game stream must not outlive the stream it names.
    clearGameStream(s.handle_->head());
    // Deleted only now, because the provider's stop and the head() call above still need the
    // handle.
    delete s.handle_;
    s.handle_ = nullptr;
    s.lineHolder_ = nullptr;
    s.started_ = false;
}

void CommStack::online() {
    if (StackProvider* p = instance().provider_) p->online();
}

void CommStack::suspend() {
    if (StackProvider* p = instance().provider_) p->suspend();
}

int CommStack::resume() {
    StackProvider* p = instance().provider_;
    // Without a provider the result is -1, whereas online and suspend simply do nothing.
    return p ? p->resume() : -1;
}

int CommStack::setMode(int mode) {
    CommStack& s = instance();
    if (!s.handle_) return -1;
    // Success means that dgram answers with the requested mode itself: asking for 1 and getting 1
    // gives 0, another answer gives -1.
    return s.handle_->dgram(mode) == mode ? 0 : -1;
}

void CommStack::sendDisconnect() {
    // Tests the global routerC, not router_ or started_, so sending depends on that pointer alone.
    if (!routerC) return;
    Cdisconnect m;
    routerC->send(&m);
}

StreamHead* CommStack::stream() {
    CommStack& s = instance();
    return s.handle_ ? s.handle_->head() : nullptr;
}

bool CommStack::started() {
    return instance().started_;
}

StackProvider* CommStack::provider() {
    return instance().provider_;
}

SerialModule* CommStack::lineHolder() {
    return instance().lineHolder_;
}
