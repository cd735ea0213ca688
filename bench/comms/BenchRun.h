#pragma once
// What one transfer of the goodput benchmark found, and running many transfers at once.
//
// Each transfer runs in a child process of its own: the emulated PC and the virtual clock are
// program-wide, and ZMODEM runs on the real clock, so transfers in parallel do not disturb
// each other and a slow one does not hold up the rest.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Plain data: it crosses a pipe from the child that made it.
struct RunResult {
    bool complete = false; // every byte arrived intact before the cut-off
    bool timedOut = false;
    double seconds = 0; // from the first byte written to the last byte delivered
    // ZMODEM: from its first data header leaving the sender to the end of its data arriving,
    // without the session's start and end; the data link: the same as `seconds`.
    double steadySeconds = 0;
    std::int64_t bytes = 0;     // payload delivered
    std::int64_t wireBytes = 0; // bytes the sender put on the wire
    std::int64_t flipped = 0;   // bits flipped on the wire, both ways
    double idleSeconds = 0;     // the sender's wire standing idle within `seconds`
    std::int32_t requeues = 0;
    std::int32_t timerExpiries = 0;
    std::int32_t naks = 0; // NAKs the far end sent
    char note[48] = {};
};

// Runs every job, at most `jobs` at a time, each in a child process; a child that dies or
// says nothing gives a result with the note "crashed".
std::vector<RunResult> runAll(const std::vector<std::function<RunResult()>>& work,
                              std::size_t jobs);

// Goodput as a fraction of the line's limit (bit rate / 10 bytes a second).
double lineFraction(std::int64_t bytes, double seconds, std::uint32_t bps);
