// The client's shell as a whole program with a stand-in login process.

#include "ProbeBoot.h"
#include "shell/ClientMain.h"

int main(int argc, char** argv) {
    return clientMain(argc, argv, [] { return static_cast<Process*>(new ProbeBoot); });
}
