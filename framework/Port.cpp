/*
 * Ties a process to a router for the life of the object. reply and sendTo set the destination and
 * end in send, which stamps the sender and passes the message to the router.
 */
#include "framework/Port.h"

#include "framework/Message.h"
#include "framework/Router.h"
#include "framework/Trace.h"

#include <ostream>

namespace {
void traceLine(const char* what, Router* router, Address a) {
    std::ostream* os = traceStream();
    if (!os || !router) return;
    *os << what << router->name() << " on " << a.value() << std::endl;
}
} // namespace

Port::Port(Router* router, Process* process) : router_(router) {
    if (router_) address_ = router_->open(process);
    traceLine("% open ", router_, address_);
}

Port::~Port() {
    if (router_) router_->close(address_);
    traceLine("% close ", router_, address_);
}

void Port::send(Message* m) {
    if (!m || !router_) return;
    // Replaces any sender the message carried, so that an answer addressed to its sender comes
    // back to this port.
    m->setFrom(address_);
    router_->send(m);
}

void Port::sendTo(Message* m, Address to) {
    if (!m) return;
    m->setTo(to);
    send(m);
}

void Port::reply(Message* m, const Message* request) {
    if (!m || !request) return;
    sendTo(m, request->from());
}
