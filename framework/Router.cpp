/*
 * Hands out numbered addresses, finds the process behind each and supplies a router's default
 * behaviour. open, close and route share one AddressTable, which owns its entries but not the
 * processes. reply ends in the virtual send, so a derived router's own delivery is used.
 */
#include "framework/Router.h"

#include "framework/Message.h"

#include <new>

Address AddressTable::add(Process* process) {
    // The number is used up even when storing the entry fails below.
    Address a(next_++);
    AddressEntry* e = new (std::nothrow) AddressEntry{a, process};
    if (!e) return Address();
    if (!entries_.append(e)) {
        // The table did not take the entry, so it is still owned here.
        delete e;
        return Address();
    }
    return a;
}

void AddressTable::remove(Address a) {
    for (int32_t i = entries_.count() - 1; i >= 0; --i) {
        if (entries_.at(i)->address == a) {
            entries_.remove(i);
            return;
        }
    }
}

Process* AddressTable::find(Address a) const {
    for (int32_t i = entries_.count() - 1; i >= 0; --i)
        if (entries_.at(i)->address == a) return entries_.at(i)->process;
    return nullptr;
}

Router::Router(const char* name, ErrorList* errors)
    : addresses_(new AddressTable), errors_(errors), name_(name ? name : "") {}

Router::~Router() {
    delete addresses_;
}

void Router::send(Message*) {}

Process* Router::route(Message* m) {
    if (!m) return nullptr;
    // A closed or unknown address gives null; it does not fall back to the default process.
    if (m->to().value() != 0) return addresses_->find(m->to());
    return defaultProcess_;
}

Process* Router::setDefault(Process* p) {
    defaultProcess_ = p;
    return p;
}

Address Router::open(Process* p) {
    return addresses_->add(p);
}

void Router::close(Address a) {
    addresses_->remove(a);
}

int32_t Router::handle() {
    return -1;
}

Message* Router::wait(int32_t) {
    return nullptr;
}

int32_t Router::eof() {
    return 0;
}

void Router::reply(Message* m, const Message* request) {
    if (!m || !request) return;
    m->setTo(request->from());
    send(m);
}
