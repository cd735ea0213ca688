/*
 * Two switches turn the numbers of a search's choices into their names; the results are string
 * literals, so the caller frees nothing, and an unexpected value gives an empty string instead of
 * null.
 */
#include "competitions/CompetitionType.h"

#include "service/ApiState.h"

const char* CompetitionType2Value(int type) {
    switch (type) {
    case CLUB:
        return "CLUB";
    case LADDER:
        return "LADDER";
    case LEAGUE:
        return "LEAGUE";
    case KNOCKOUT:
        return "KNOCKOUT";
    default:
        traceLine("Club:CompetitionType2Value: unexpected case");
        return "";
    }
}

const char* MembershipType2Value(int membership) {
    switch (membership) {
    case Member:
        return "Member";
    case NonMember:
        return "NonMember";
    default:
        traceLine("Club:MembershipType2Value: unexpected case");
        return "";
    }
}
