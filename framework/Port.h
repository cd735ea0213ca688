#pragma once
// One process's address on one router. Opening happens in the constructor and
// closing in the destructor, so an address is valid exactly as long as its Port.

#include "framework/Address.h"

class Message;
class Process;
class Router;

class Port {
public:
    // Opens an address for the process on the router (0 when the router cannot
    // store it) and traces "% open R on N".
    Port(Router* router, Process* process);
    // Closes the address and traces "% close R on N".
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    Address address() const { return address_; }
    Router* router() const { return router_; }

    // Stamps the port's address as sender and hands the message to the router.
    // The sender keeps the message object.
    void send(Message* m);
    // Sets the destination, then send.
    void sendTo(Message* m, Address to);
    // Addresses the message to the request's sender, then send.
    void reply(Message* m, const Message* request);

private:
    Address address_;
    Router* router_;
};
