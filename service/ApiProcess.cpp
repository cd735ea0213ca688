/*
 * Opens the ports of a chain process, closes them and passes its end message up. A process that is
 * done ends through endWith, or through leaveWith when the service must hear of it first; both
 * finish in stop, after which tellParent sends nothing because portI is null.
 */
#include "service/ApiProcess.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/StreamRouter.h"
#include "service/ApiState.h"
#include "service/Requests.h"

#include <string>

ApiProcess::ApiProcess(const char* name, const char* label, unsigned ports, Address parent_)
    : Process(name), parent(parent_), label_(label) {
    traceLine(label_);
    if (ports & OnI) portI = std::make_unique<Port>(routerI, this);
    if (ports & OnC) portC = std::make_unique<Port>(routerC, this);
    if (ports & OnU) portU = std::make_unique<Port>(routerU, this);
}

ApiProcess::~ApiProcess() = default;

void ApiProcess::stop() {
    traceLine((std::string(label_) + "::stop()").c_str());
    portU.reset();
    portC.reset();
    portI.reset();
}

int ApiProcess::aidle(Process*) {
    return 0;
}

int ApiProcess::aservice(Message* m, Process* owner) {
    // An owner that is null or of another class makes the cast give null, and the trace then says
    // "Process".
    auto* self = dynamic_cast<ApiProcess*>(owner);
    std::string where =
        std::string(self ? self->label_ : "Process") + "::aservice got unexpected message: ";
    refuseUnexpected(where.c_str(), *m);
    return 0;
}

void ApiProcess::tellParent(Message& m) {
    if (portI) portI->sendTo(&m, parent);
}

void ApiProcess::endWith(Message& end) {
    // The message has to go first: it travels through portI, which stop destroys.
    tellParent(end);
    stop();
}

void ApiProcess::leaveWith(Message& end, bool announceWhenSent) {
    bool sent = sendUserDisconnected() == 0;
    if (sent == announceWhenSent) {
        Adisconnect a{String("")};
        postOnA(a);
    }
    endWith(end);
}
