#pragma once
// What the processes of the client API's chain (Root, Init, Session, Player,
// Room) have in common: their ports, opened on "I", "C" and "U" in that order
// and closed newest first; the stop that closes them; the plain functions their
// waits are given; the end message to the parent. Each process keeps only its
// own table of messages.

#include "framework/Address.h"
#include "framework/Port.h"
#include "framework/Process.h"

#include <memory>

class Message;

class ApiProcess : public Process {
public:
    // Which routers a process has a port on.
    enum Ports : unsigned { OnI = 1, OnC = 2, OnU = 4 };

    // Ports still open (a process deleted without its stop) close newest first, without the
    // stop's trace line.
    ~ApiProcess() override;

    // Traces "<label>::stop()" and closes the ports, newest first. A second call only traces.
    void stop();

    // The idle function of the waits: nothing to do, the wait polls on.
    static int aidle(Process* owner);
    // A message the process has no row for: traced after "<label>::aservice got unexpected
    // message: ", then Mproto on "A". Returns 0, so a wait goes on.
    static int aservice(Message* m, Process* owner);

    // Address of the parent's port on "I", where the end message goes; none for Root.
    Address parent;
    std::unique_ptr<Port> portI;
    std::unique_ptr<Port> portC;
    std::unique_ptr<Port> portU;

protected:
    // Traces `label` ("Root", "Init" ...), then opens the ports named in `ports`.
    ApiProcess(const char* name, const char* label, unsigned ports, Address parent = Address());

    // Sends `m` through the port on "I" to the parent.
    void tellParent(Message& m);
    // The process is done: `end` to the parent, then stop.
    void endWith(Message& end);
    // Udisconnect: the leave request to the service, then `end`. Adisconnect goes to "A" when
    // the request was handed on and `announceWhenSent`, or when it was not and not
    // `announceWhenSent` (the Session announces the failed case, Player and Room the other).
    void leaveWith(Message& end, bool announceWhenSent);

private:
    const char* label_;
};
