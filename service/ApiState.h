#pragma once
// The process-wide state of the client API, shared by the whole subsystem:
// the logged-in user and the flags, the text of the last failure, the error
// output and trace log, the routers and the root of the process chain.

#include "framework/ErrorList.h"
#include "framework/String.h"

#include <atomic>
#include <cstdint>
#include <fstream>

class LoopbackRouter;
class Root;
class StreamRouter;
class TimerRouter;

// Bits of ApiState::flags.
enum ApiFlag : std::uint32_t {
    ApiInitialised = 1,
    ApiConnected = 2,
    ApiInterrupted = 4,
    ApiEofSeen = 8,      // router "C" has reported the end of its stream
    ApiUnavailable = 16, // the service's greeting said it is unavailable
};

struct ApiState {
    std::int32_t userId = 0;
    std::int32_t userStatus = 0;
    String nickname;
    // One word; the Ctrl-C handler sets ApiInterrupted in it (pxBreak).
    std::atomic<std::uint32_t> flags{0};
    String helloName;

    bool has(std::uint32_t bits) const { return (flags.load() & bits) != 0; }
    void set(std::uint32_t bits) { flags.fetch_or(bits); }
    void clear(std::uint32_t bits) { flags.fetch_and(~bits); }
};

extern ApiState apiState;

// Text of the last failed API call; null until the first. It points at one of
// the fixed texts below (callers may compare the pointer) or into lastErrorCopy.
extern const char* apiErrorText;
// The API's own copy of a text that arrived in an Merror.
extern String lastErrorCopy;

// The fixed failure texts.
extern const char apiOperationFailed[];    // "operation failed"
extern const char apiProtocolError[];      // "protocol error"
extern const char apiConnectFailed[];      // "connection to parlomex failed"
extern const char apiSignedOnElsewhere[];  // "already signed on elsewhere"
extern const char apiServiceUnavailable[]; // "Parlomex service temporarily unavailable"
extern const char apiRegistrationFailed[]; // "registration failed"
extern const char apiBadArgument[];        // "bad argument to function"
extern const char apiCreateFailed[];       // "database create failed"
extern const char apiUpdateFailed[];       // "database update failed"
extern const char apiFindFailed[];         // "database find failed"
extern const char apiDeleteFailed[];       // "database delete failed"
extern const char apiFidRange[];           // "fid too large or too small"
extern const char apiObjectInUse[];        // "object in use"
extern const char apiObjectNotInUse[];     // "object not in use"
extern const char apiBadBrowser[];         // "bad browser name"
extern const char apiFormTooLong[];        // a form too long for one message
extern const char apiUrlTooLong[];         // a page address too long for one message
extern const char apiNoAnswer[];           // the service did not answer in time

// The error output of the communication stack, the game-data code and the
// page viewer is comms' errorOutput(): standard error until pxInit opens it
// on "nul", "api.err" once the debug logs are on.
// The trace log of the API processes, the screens and pxExit; closed until pxInit.
extern std::ofstream traceLog;
// The error list of routers "I", "A", "U" and "T".
extern ErrorList apiErrors;

extern LoopbackRouter* routerI;
extern LoopbackRouter* routerA;
extern LoopbackRouter* routerU;
extern TimerRouter* routerT;
// Owned by CommStack; set and cleared by Root.
extern StreamRouter* routerC;
extern Root* root;

// 1 in game-data mode, else 0.
extern std::uint8_t gameMode;
// The service clock from the last Plogin_ack.
extern std::int32_t serviceTime;
// The third text of every connect request ("7").
extern const char* const connectText3;

// Seconds a synchronous wait for the service (the greeting, the login reply)
// lasts before it gives up.
inline constexpr std::int32_t kServiceWaitSeconds = 30;

// The trace log line writer: the text and a line end.
void traceLine(const char* text);
