/*
 * Converts between raw byte strings and spaced hex, and holds the short DLE control sequences.
 */
#pragma once
// Byte strings for the link's tests, written as hex.

#include <cstdio>
#include <string>
#include <string_view>

// "10 02 00 61" -> the four bytes.
inline std::string unhex(std::string_view text) {
    std::string out;
    // -1 means no digits are pending, so repeated separators add nothing.
    int value = -1;
    for (char c : text) {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) {
            if (value >= 0) out.push_back(static_cast<char>(value));
            value = -1;
            continue;
        }
        // Digits accumulate until a separator: "5" gives 05, but "1002" gives the single byte 02.
        value = value < 0 ? d : value * 16 + d;
    }
    if (value >= 0) out.push_back(static_cast<char>(value));
    return out;
}

inline std::string hex(std::string_view bytes) {
    std::string out;
    char buf[4];
    // As unsigned char, 80h prints as two digits; a negative char would widen to FFFFFF80 and be
    // cut short.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        if (!out.empty()) out.push_back(' ');
        out += buf;
    }
    return out;
}

inline std::string ackOf(int n) {
    return std::string{'\x10', '\x06', static_cast<char>(n)};
}
inline const std::string nakBytes = "\x10\x15";
inline const std::string enqBytes = "\x10\x05";
