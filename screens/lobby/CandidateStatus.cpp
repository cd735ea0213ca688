/*
 * Maps the service's status letter to the text the lobby shows; case matters, so 'a' gives
 * "Unknown".
 */
#include "screens/lobby/CandidateStatus.h"

const char* candidateStatusName(char status) {
    switch (status) {
    case 'A':
        return "Accepted";
    case 'L':
        return "Lurking";
    case 'P':
        return "Pending";
    case 'R':
        return "Rejected";
    default:
        return "Unknown";
    }
}
