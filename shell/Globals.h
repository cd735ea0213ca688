#pragma once
// The one instances of the client that main creates at start-up and deletes at
// shut-down, shared by the shell and every screen. The display context and the
// button image table are the toolkit's own globals (`displayContext`,
// `imageTable`).

#include "comms/LinkConfig.h"

#include <cstdint>

class Button;
class Error;
class KeyboardRouter;
class LoopbackRouter;
class MouseRouter;
class Param;
class Process;

extern Error* theError;
extern Param* theParam;
extern KeyboardRouter* keyboardRouter; // "K"
extern MouseRouter* mouseRouter;       // "M"
extern LoopbackRouter* loopbackRouter; // "L"
extern Process* theBoot;

// Latched by the main loop from the API's status; the notice board reads them.
extern std::int32_t connectionLost;
extern std::int32_t serviceUnavailable;
// The PleaseWait screen's cancel button while it exists: the idle hook aborts
// a serial wait when it is pressed.
extern Button* connectCancelButton;

extern LinkConfig theLinkConfig;
