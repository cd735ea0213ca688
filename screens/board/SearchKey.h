#pragma once
// The filter of a notice-board search and its key, the comma-separated text
// the service reads: nickname, then the time word or the two dates, the skill
// range, and the game, player and club keys ("*" for any).
//
// Dates keep their wire form "dd/mm/yy": a two-digit year, 00-69 meaning
// 2000-2069, so every date and start text fits its field whole.

#include <cstdint>
#include <string>

// "dd/mm/yy" of a day, a month 1-12 and a year counted from 1900.
std::string filterDate(int day, int month, int yearSince1900);
// The year of a range's end: the next one when the end lies before the start
// in the calendar (an end on the start's day stays in its year).
int rangeEndYear(int firstDay, int firstMonth, int secondDay, int secondMonth, int year);
// "min-max", as the board, the form and the composer show a skill range.
std::string skillRange(int minimum, int maximum);
// The key of the board before any search, and the key of the diary.
std::string defaultBoardKey(const char* nickname);
std::string diaryKey(const char* nickname);

struct SearchKey {
    // The filter of the four texts the board shows and its club flag (not 0
    // when the proposer text is a club); the year dates are read in.
    static SearchKey fromTexts(const char* game, const char* proposer, const char* time,
                               const char* skill, std::int32_t clubFlag, std::int32_t serviceYear);

    // The choosers' answers; each returns the text the form shows.
    std::string chooseGame(bool all, const char* game);
    std::string chooseProposer(const char* player, const char* club);
    std::string chooseSkill(std::int32_t minimum, std::int32_t maximum);
    // Month indexes 0-11.
    std::string chooseTime(bool now, bool today, int firstDay, int firstMonth, int secondDay,
                           int secondMonth, std::int32_t serviceYear);

    // The key with the time text shown (used when there are no dates). False,
    // with the reason, when a part holds a comma: it would move every later
    // part of the key.
    bool build(const char* nickname, const char* timeText, std::string& key,
               std::string* error) const;
    // 1 when the club key names a club.
    std::int32_t clubFlag() const { return clubKey != "*" ? 1 : 0; }

    std::string fromDate, toDate; // both empty for NOW and TODAY
    std::int32_t minSkill = 1;
    std::int32_t maxSkill = 10;
    std::string gameKey = "*";
    std::string playerKey = "*";
    std::string clubKey = "*";
};

// The refusal of a filter text holding a comma.
extern const char kCommaInFilter[];
