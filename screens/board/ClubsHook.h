#pragma once
// The competitions live in a layer above the screens; the board makes their
// search form through this hook, which the program sets once that layer is
// linked in. Null (tests, or a build without it): the button does nothing.

#include "framework/Address.h"

class Screen;

using ClubsFactory = Screen* (*)(Address owner);
extern ClubsFactory clubsFactory;
