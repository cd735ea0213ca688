// The client program: the shell's start-up, main loop and shut-down, given
// the login process of the screens above it.

#include "screens/login/Boot.h"
#include "shell/ClientMain.h"

#ifdef PARLOMEX_COMPETITIONS
#include "competitions/Clubs.h"
#include "screens/board/ClubsHook.h"
#endif

int main(int argc, char** argv) {
#ifdef PARLOMEX_COMPETITIONS
    // The board makes the competitions' search form, which lives a layer above it.
    clubsFactory = [](Address owner) -> Screen* { return new Clubs(owner); };
#endif
    return clientMain(argc, argv, [] { return static_cast<Process*>(new Boot); });
}
