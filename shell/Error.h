#pragma once
// The client's one place for ending the program: the exit flag that stops the
// main loop, the exit status that main returns, the allocation failure handler
// and the fatal-error path of every subsystem.

#include <atomic>
#include <cstdint>

class ErrorList;

class Error {
public:
    // Flag and code 0; installs noMemory as the allocation failure handler.
    Error();
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;

    // Fatal "No memory" with immediate exit; does not return.
    static void noMemory();

    // Traces the text (and shows it on the standard error output), shuts the
    // client API down and stops the display; then ends the process with status
    // 1 when immediate, else asks for the exit with code 0 and returns.
    void fatal(const char* text, int immediate);
    // The same, but the API is left running and the texts of the list's errors
    // are traced after the text.
    void fatal(const char* text, ErrorList& errors, int immediate);

    // A normal end of the run with that status (traced).
    void exit(std::int32_t code = 0);
    void rawexit(std::int32_t code = 0);
    // Sets code and flag and nothing else: the one operation a signal handler may call.
    void setExit(std::int32_t code);
    // Only traces the text.
    void msg(const char* text);

    std::int32_t exitRequested() const { return exitFlag_.load(); }
    std::int32_t code() const { return code_.load(); }

private:
    [[noreturn]] static void endAtOnce();
    void finish(int immediate);

    std::atomic<std::int32_t> exitFlag_{0};
    std::atomic<std::int32_t> code_{0};
    static_assert(std::atomic<std::int32_t>::is_always_lock_free);
};
