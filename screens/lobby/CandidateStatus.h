#pragma once
// The status of a player in a proposal's room, as the service sends it (one
// letter), and the name the lobby shows for it.

// 'A' "Accepted", 'L' "Lurking", 'P' "Pending", 'R' "Rejected", any other "Unknown".
const char* candidateStatusName(char status);

// The presence marks of the room table: in the room, out of it.
inline constexpr const char* kPresentMark = "I";
inline constexpr const char* kAbsentMark = "O";
