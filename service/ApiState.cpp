/*
 * Holds the storage behind the API's shared state and writes its trace lines. The router and root
 * pointers are null outside the span from pxInit to pxExit, so code that may run earlier or later
 * tests them first.
 */
#include "service/ApiState.h"

#include <ostream>

ApiState apiState;
const char* apiErrorText = nullptr;
String lastErrorCopy;

// Arrays, not pointers, so each text has one fixed address that a caller can compare with
// apiErrorText.
const char apiOperationFailed[] = "operation failed";
const char apiProtocolError[] = "protocol error";
const char apiConnectFailed[] = "connection to parlomex failed";
const char apiSignedOnElsewhere[] = "already signed on elsewhere";
const char apiServiceUnavailable[] = "Parlomex service temporarily unavailable";
const char apiRegistrationFailed[] = "registration failed";
const char apiBadArgument[] = "bad argument to function";
const char apiCreateFailed[] = "database create failed";
const char apiUpdateFailed[] = "database update failed";
const char apiFindFailed[] = "database find failed";
const char apiDeleteFailed[] = "database delete failed";
const char apiFidRange[] = "fid too large or too small";
const char apiObjectInUse[] = "object in use";
const char apiObjectNotInUse[] = "object not in use";
const char apiBadBrowser[] = "bad browser name";
const char apiFormTooLong[] = "form too long to send";
const char apiUrlTooLong[] = "page address too long to send";
const char apiNoAnswer[] = "no answer from the Parlomex service";

std::ofstream traceLog;
ErrorList apiErrors;

LoopbackRouter* routerI = nullptr;
LoopbackRouter* routerA = nullptr;
LoopbackRouter* routerU = nullptr;
TimerRouter* routerT = nullptr;
StreamRouter* routerC = nullptr;
Root* root = nullptr;

std::uint8_t gameMode = 0;
std::int32_t serviceTime = 0;
const char* const connectText3 = "7";

void traceLine(const char* text) {
    // std::endl flushes each line, so the log is complete up to the last call. On a closed log the
    // write only sets the stream's error state, which openNul clears before it reopens the log.
    traceLog << text << std::endl;
}
