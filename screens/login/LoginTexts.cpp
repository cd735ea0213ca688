/*
 * ASCII-only checks and upper-casing for text typed into the login screens, written as plain range
 * tests so the result does not depend on the C locale; every text must be non-null and
 * NUL-terminated.
 */
#include "screens/login/LoginTexts.h"

namespace {

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

int isAlphanumericName(const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
        if (!isLetter(*p) && !isDigit(*p) && *p != ' ') return -1;
    return 0;
}

bool isValidNickname(const char* text) {
    // An empty text fails here too, because its first character is the NUL.
    if (!isLetter(text[0])) return false;
    for (const char* p = text + 1; *p != '\0'; ++p)
        if (!isLetter(*p) && !isDigit(*p) && *p != '_' && *p != ' ') return false;
    return true;
}

void upcaseInPlace(char* text) {
    for (char* p = text; *p != '\0'; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}
