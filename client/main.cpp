// The client program: the shell's start-up, main loop and shut-down, given
// the login process of the screens above it.

#include "screens/login/Boot.h"
#include "shell/ClientMain.h"

int main(int argc, char** argv) {
    return clientMain(argc, argv, [] { return static_cast<Process*>(new Boot); });
}
