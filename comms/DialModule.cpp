/*
 * Hands the six texts, with the holder's stream and record, on to md_config.
 */
#include "comms/DialModule.h"

int DialModule::configure(const char* init, const char* number, const char* prefix,
                          const char* prompt, const char* command, const char* reply) {
    return md_config(stream(), module(), init, number, prefix, prompt, command, reply);
}
