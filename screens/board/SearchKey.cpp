/*
 * Turns the filter of a proposal search into the comma-separated key and back from the texts on
 * display. fromTexts fills a SearchKey from those texts, the choose functions change one aspect
 * each and return the text to show, and build joins the parts. Whether fromDate is empty decides
 * the form of the key: the time word gives seven parts, a pair of dates eight. The two dates are
 * therefore set and cleared together.
 */
#include "screens/board/SearchKey.h"

#include <cstdio>
#include <cstring>

const char kCommaInFilter[] = "A filter cannot contain a comma";

std::string filterDate(int day, int month, int yearSince1900) {
    // The year counts from 1900, so 125 (2025) gives 25. A negative year leaves a negative
    // remainder in C++, and adding 100 turns -1 into 99.
    int yy = yearSince1900 % 100;
    if (yy < 0) yy += 100;
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", day, month, yy);
    return text;
}

int rangeEndYear(int firstDay, int firstMonth, int secondDay, int secondMonth, int year) {
    // A range from 28/12 to 03/01 ends in the following year, since month 1 comes before month 12;
    // from 03/01 to 28/12 both dates share the year.
    bool earlier = secondMonth < firstMonth || (secondMonth == firstMonth && secondDay < firstDay);
    return earlier ? year + 1 : year;
}

std::string skillRange(int minimum, int maximum) {
    return std::to_string(minimum) + "-" + std::to_string(maximum);
}

std::string defaultBoardKey(const char* nickname) {
    return std::string(nickname) + ",NOW,1,10,*,*,*";
}

std::string diaryKey(const char* nickname) {
    return std::string(nickname) + ",MYDIARY";
}

SearchKey SearchKey::fromTexts(const char* game, const char* proposer, const char* time,
                               const char* skill, std::int32_t clubFlag, std::int32_t serviceYear) {
    SearchKey k;
    if (std::strcmp(time, "NOW") != 0 && std::strcmp(time, "TODAY") != 0) {
        int d1 = 0, m1 = 0, d2 = 0, m2 = 0;
        // All four numbers are needed. Any other text leaves both dates empty, and build then uses
        // the time text it is given.
        if (std::sscanf(time, "%d/%d %d/%d", &d1, &m1, &d2, &m2) == 4) {
            k.fromDate = filterDate(d1, m1, serviceYear);
            k.toDate = filterDate(d2, m2, rangeEndYear(d1, m1, d2, m2, serviceYear));
        }
    }
    // A number that cannot be read keeps its default, 1 for the minimum and 10 for the maximum.
    std::sscanf(skill, "%d-%d", &k.minSkill, &k.maxSkill);
    k.gameKey = std::strcmp(game, "ALL") == 0 ? "*" : game;
    // For "ANYONE" both keys keep their "*"; otherwise the flag decides which of them takes the
    // name.
    if (std::strcmp(proposer, "ANYONE") != 0) {
        if (clubFlag == 0)
            k.playerKey = proposer;
        else
            k.clubKey = proposer;
    }
    return k;
}

std::string SearchKey::chooseGame(bool all, const char* game) {
    if (all) {
        gameKey = "*";
        return "ALL";
    }
    gameKey = game;
    return game;
}

std::string SearchKey::chooseProposer(const char* player, const char* club) {
    // A typed player wins over a selected club.
    if (*player != '\0') {
        playerKey = std::strcmp(player, "ANYONE") == 0 ? "*" : player;
        clubKey = "*";
        return player;
    }
    // Only one of the two keys is set at a time, so the other goes back to "*" and no earlier
    // choice lingers.
    clubKey = club;
    playerKey = "*";
    return club;
}

std::string SearchKey::chooseSkill(std::int32_t minimum, std::int32_t maximum) {
    minSkill = minimum;
    maxSkill = maximum;
    return skillRange(minimum, maximum);
}

std::string SearchKey::chooseTime(bool now, bool today, int firstDay, int firstMonth, int secondDay,
                                  int secondMonth, std::int32_t serviceYear) {
    if (now || today) {
        fromDate.clear();
        toDate.clear();
        return now ? "NOW" : "TODAY";
    }
    // The choosers count months from 0 while filterDate and the shown text count from 1: index 0
    // is January and is written as 01.
    int m1 = firstMonth + 1, m2 = secondMonth + 1;
    fromDate = filterDate(firstDay, m1, serviceYear);
    toDate = filterDate(secondDay, m2, rangeEndYear(firstDay, m1, secondDay, m2, serviceYear));
    char text[48];
    std::snprintf(text, sizeof text, "%02d/%02d %02d/%02d", firstDay, m1, secondDay, m2);
    return text;
}

bool SearchKey::build(const char* nickname, const char* timeText, std::string& key,
                      std::string* error) const {
    std::string parts[8];
    int n = 0;
    parts[n++] = nickname;
    // Nickname "ann" with the time text NOW and untouched defaults gives "ann,NOW,1,10,*,*,*", the
    // same key as defaultBoardKey.
    if (!fromDate.empty()) {
        parts[n++] = fromDate;
        parts[n++] = toDate;
    } else {
        parts[n++] = timeText;
    }
    parts[n++] = std::to_string(minSkill);
    parts[n++] = std::to_string(maxSkill);
    parts[n++] = gameKey;
    parts[n++] = playerKey;
    parts[n++] = clubKey;
    key.clear();
    for (int i = 0; i < n; ++i) {
        // The check covers the nickname and the time text as well. On refusal the half-built key
        // is emptied, so the caller never sees part of one.
        if (parts[i].find(',') != std::string::npos) {
            if (error != nullptr) *error = kCommaInFilter;
            key.clear();
            return false;
        }
        if (i > 0) key += ',';
        key += parts[i];
    }
    return true;
}
