#pragma once
// The single holder of the communication stack: while it runs it owns the
// stream handle, the stream adapter over it and the connection router "C".
// A stack provider, bound once by setupLink (or by a test), builds the
// modules; Root starts and stops the stack, the game launcher suspends and
// resumes the line around a game.

#include "framework/Process.h"
#include "framework/String.h"

#include <cstdint>

class ErrorList;
class SerialModule;
class StackProvider;
class StreamAdapter;
class StreamHandle;
class StreamRouter;
struct LinkConfig;
struct StreamHead;

class CommStack : public Process {
public:
    CommStack();
    ~CommStack() override;

    // No router delivers to it.
    void service(Message* m) override;

    // Takes the provider (null) unless the stack runs ("Already started").
    static const char* bind(StackProvider* provider);
    // Builds and connects the stack: router "C", or null with the reason
    // added to `errors` (ErrComms).
    static StreamRouter* start(ErrorList& errors);
    // Takes the stack down; nothing while stopped.
    static void stop();
    static void online();
    static void suspend();
    static int resume();
    // Datagram mode of the top module: 0 when it took the mode, else -1.
    static int setMode(int mode);
    // Cdisconnect on router "C" when there is one.
    static void sendDisconnect();
    // The stream of the running stack; null while stopped.
    static StreamHead* stream();

    static bool started();
    static StackProvider* provider();
    // The serial line's holder that the provider left at start (raw writes
    // after a game); null when it left none.
    static SerialModule* lineHolder();

private:
    static CommStack& instance();

    StreamHandle* handle_ = nullptr;
    StreamAdapter* adapter_ = nullptr;
    StreamRouter* router_ = nullptr;
    StackProvider* provider_ = nullptr;
    bool started_ = false;
    SerialModule* lineHolder_ = nullptr;
};

// The shell's idle hook: called by every timed wait of the serial layers; a
// non-zero result ends the wait. Null for none.
extern int (*idleHook)();
// The host named by "ip_address" in the settings' comms section; null (or
// empty) for the built-in service host.
extern const char* ipAddressSetting;
// The service host used without an ip_address setting.
extern const char* const defaultServiceHost;

// The terminal server's command that opens the TCP connection to the
// service: "tcp ", the host (ipAddressSetting, else defaultServiceHost), " 7018".
String serviceCommand();

// Builds the serial stack provider from the link settings and binds it; 0.
int setupLink(const LinkConfig& config);
