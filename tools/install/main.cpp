/*
 * Hands the command line to installMain and returns its exit code.
 */
#include "tools/install/Install.h"

int main(int argc, char** argv) {
    return installMain(argc, argv);
}
