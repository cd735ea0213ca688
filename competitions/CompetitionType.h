#pragma once
// The two choices of a competition search, shared by the search form and the
// result list: which kind of competition, and whether the user belongs to it.

#include <cstdint>

enum CompetitionType : std::uint8_t { CLUB = 0, LADDER = 1, LEAGUE = 2, KNOCKOUT = 3 };
enum MembershipType : std::uint8_t { Member = 0, NonMember = 1 };

inline constexpr int kCompetitionTypes = 4;

// "CLUB", "LADDER", "LEAGUE", "KNOCKOUT"; "" (and a trace line) for another value.
const char* CompetitionType2Value(int type);
// "Member", "NonMember"; "" (and a trace line) for another value.
const char* MembershipType2Value(int membership);
