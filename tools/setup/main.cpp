/*
 * Starts the setup dialogue and returns its result as exit status.
 */
#include "tools/setup/Setup.h"

int main() {
    return setupMain();
}
