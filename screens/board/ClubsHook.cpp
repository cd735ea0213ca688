/*
 * Defines the hook pointer, null at start, so callers must test it.
 */
#include "screens/board/ClubsHook.h"

ClubsFactory clubsFactory = nullptr;
