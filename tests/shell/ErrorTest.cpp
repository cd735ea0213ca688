/*
 * Checks how the error object notes a request to end the program, and when it ends the process at
 * once. Most calls only set a flag and an exit code for others to look at, while an immediate
 * fatal error or a lack of memory exits with status 1. The break and quit tests go through the
 * installed handlers, which reach the object through the global theError.
 */
#include "shell/Error.h"

#include "ShellFixture.h"
#include "platform/core/BreakSignal.h"
#include "platform/input/InputHooks.h"
#include "shell/Break.h"

#include <csignal>
#include <new>

namespace {

class ErrorTest : public ShellTest {
protected:
    std::string trace() const { return trace_.text(); }
    TraceCapture trace_;
};

TEST_F(ErrorTest, ExitCodes) {
    EXPECT_EQ(theError->exitRequested(), 0);
    EXPECT_EQ(theError->code(), 0);
    theError->exit();
    EXPECT_EQ(theError->exitRequested(), 1);
    EXPECT_EQ(theError->code(), 0);
    theError->exit(5);
    EXPECT_EQ(theError->code(), 5);
    theError->rawexit(3);
    EXPECT_EQ(theError->code(), 3);
    theError->setExit(2); // a later call overwrites the code
    EXPECT_EQ(theError->code(), 2);
    theError->msg("note");
    // Each exit passes through rawexit and so leaves two trace lines, while setExit leaves none.
    EXPECT_EQ(trace(), "Error::exit called\nError::rawexit called\n"
                       "Error::exit called\nError::rawexit called\n"
                       "Error::rawexit called\nError::msg called: note\n");
}

TEST_F(ErrorTest, AFatalErrorThatIsNotImmediateAsksForTheExit) {
    theError->fatal("Cannot load Overlay", 0);
    EXPECT_EQ(theError->exitRequested(), 1);
    EXPECT_EQ(theError->code(), 0);
    EXPECT_EQ(trace(), "Error::fatal called: Cannot load Overlay\nError::rawexit called\n");
}

TEST_F(ErrorTest, AFatalErrorEndsTheProgramWithStatus1) {
    // The statement runs in a child process, so its exit does not end the test run. The last
    // argument is a pattern looked for in the child's standard error.
    EXPECT_EXIT(theError->fatal("Cannot load BitMap: x", 1), ::testing::ExitedWithCode(1),
                "Cannot load BitMap: x");
    ErrorList list;
    list.add(ErrComms, "line dropped");
    EXPECT_EXIT(theError->fatal("stack", list, 1), ::testing::ExitedWithCode(1), "stack");
}

TEST_F(ErrorTest, RunningOutOfMemoryEndsTheProgramWithStatus1) {
    // Calls the installed new-handler directly instead of using up real memory.
    EXPECT_EXIT(std::get_new_handler()(), ::testing::ExitedWithCode(1), "No memory");
}

TEST_F(ErrorTest, TheBreakAsksForStatus2WhereverItComesFrom) {
    struct Source {
        const char* name;
        void (*raise)();
    } sources[] = {
        {"the terminal's Ctrl-C", [] { std::raise(SIGINT); }},
        {"the window", [] { platform::raiseBreak(); }},
        {"a second Ctrl-C", [] { std::raise(SIGINT); }},
    };
    installBreakHandlers();
    for (const Source& s : sources) {
        // A new object and a cleared flag for each source keep an earlier break from making a
        // later check pass. The repeated Ctrl-C shows that the handler is still in place after its
        // first signal.
        delete theError;
        theError = new Error;
        apiState.clear(ApiInterrupted);
        s.raise();
        EXPECT_EQ(theError->exitRequested(), 1) << s.name;
        EXPECT_EQ(theError->code(), 2) << s.name;
        EXPECT_TRUE(apiState.has(ApiInterrupted)) << s.name;
    }
    EXPECT_EQ(trace(), ""); // the handler writes nothing
}

TEST_F(ErrorTest, TheScriptsQuitIsANormalEnd) {
    installBreakHandlers();
    platform::raiseQuit();
    EXPECT_EQ(theError->exitRequested(), 1);
    EXPECT_EQ(theError->code(), 0);
    // The quit uses the same request as a break, but with code 0 and without marking the API as
    // interrupted.
    EXPECT_FALSE(apiState.has(ApiInterrupted));
}

} // namespace
