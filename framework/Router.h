#pragma once
// A named mailbox shared by processes: processes open ports on it, it takes
// messages in, holds or produces them and decides who gets each one.

#include "framework/Address.h"
#include "framework/PtrVector.h"
#include "framework/String.h"

#include <cstdint>

class ErrorList;
class Message;
class Process;

struct AddressEntry {
    Address address;
    Process* process; // not owned
};

// The addresses a router has given out. Numbers start at 1 and are never
// given out twice, even after they are closed.
class AddressTable {
public:
    // A new entry for the process; its address, or 0 when it cannot be stored.
    Address add(Process* process);
    // Deletes the newest entry with that address, if any.
    void remove(Address a);
    // The process of the newest entry with that address; null when none.
    Process* find(Address a) const;
    int32_t next() const { return next_; }
    int32_t count() const { return entries_.count(); }

private:
    OwningPtrVector<AddressEntry> entries_;
    int32_t next_ = 1;
};

class Router {
public:
    // `errors` receives every error of the router and its buffers; not owned.
    Router(const char* name, ErrorList* errors);

    // The eleven operations, in slot order.
    virtual ~Router();
    // The next message as a new object owned by the caller; null when none.
    virtual Message* receive() = 0;
    // Takes a message in; the sender keeps its object. The base does nothing.
    virtual void send(Message* m);
    // > 0 a message is ready, 0 none, < 0 the router can deliver no more.
    virtual int32_t poll() = 0;
    // The receiver: the process at `to`, or the default process when `to` is 0.
    virtual Process* route(Message* m);
    // Stores the receiver of unaddressed messages; returns it.
    virtual Process* setDefault(Process* p);
    virtual Address open(Process* p);
    virtual void close(Address a);
    // -1: no device.
    virtual int32_t handle();
    // Null in the base.
    virtual Message* wait(int32_t timeout);
    // 0 in the base.
    virtual int32_t eof();

    ErrorList* errors() const { return errors_; }
    // Addresses the message to the request's sender and sends it on this router.
    void reply(Message* m, const Message* request);
    const String& name() const { return name_; }
    Process* defaultProcess() const { return defaultProcess_; }
    const AddressTable& addresses() const { return *addresses_; }

    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

protected:
    Process* defaultProcess_ = nullptr;
    AddressTable* addresses_;
    ErrorList* errors_;
    String name_;
};
