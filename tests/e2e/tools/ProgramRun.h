#pragma once
// Runs a built program as a person would: in a folder of its own, with a
// chosen argv[0] and environment, answers on standard input, and both output
// streams captured.

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct ProgramRun {
    std::string program;
    std::string argv0; // empty: the program path
    std::string folder;
    std::vector<std::pair<std::string, std::string>> env; // PARLOMEX_DRIVE_* are cleared first
    std::string input;                                    // written at the start
    long fileSizeLimit = -1;                              // bytes, for write failures
};

// After the text appears on standard output, the action runs and the answer
// is written.
struct Interaction {
    std::string prompt;
    std::function<void()> action;
    std::string answer;
};

struct RunResult {
    std::string out;
    std::string err;
    int status = -1; // exit status, or -1 when it did not exit normally
};

// Standard input is closed after the input and every interaction.
RunResult runProgram(const ProgramRun& run, const std::vector<Interaction>& steps = {});
