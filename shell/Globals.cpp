/*
 * Defines the client's shared state; the pointers start null, so code that runs early must test
 * them.
 */
#include "shell/Globals.h"

Error* theError = nullptr;
Param* theParam = nullptr;
KeyboardRouter* keyboardRouter = nullptr;
MouseRouter* mouseRouter = nullptr;
LoopbackRouter* loopbackRouter = nullptr;
Process* theBoot = nullptr;

std::int32_t connectionLost = 0;
std::int32_t serviceUnavailable = 0;
Button* connectCancelButton = nullptr;

LinkConfig theLinkConfig;
