#pragma once
// The built client, headless in a fresh installation, against the matchmaker
// program: the fixture of the runs that log in, with the places of the
// screens' buttons for the input scripts. Screenshots go to the build folder
// (shots/e2e/<test>/) for a person to look at; what is checked comes from the
// client's debug log (the matchmaker's greeting names the test's player),
// users.ini and the matchmaker's log and transcript.

#include "ClientRun.h"
#include "MatchmakerRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace clicks {

using namespace std::chrono_literals;

// Where the screens put their buttons and fields.
constexpr char kNameField[] = "click 360 208\n";
constexpr char kConnect[] = "click 353 368\n"; // also Password's continue, Register's register
constexpr char kStore[] = "click 355 250\n";
constexpr char kContinueError[] = "click 330 268\n";
constexpr char kRegister[] = "click 353 338\n"; // on the refusal screen
constexpr char kQuit[] = "click 587 63\n";      // the common quit button
constexpr char kLeaveWelcome[] = "click 356 432\n";
constexpr char kCancelWait[] = "click 350 289\n";
// Long enough for a login on a loaded machine; only the pictures depend on it.
constexpr char kServiceAnswers[] = "sleep 8000\n";
// Leaving the refusal screen hangs the line up, with the modem's guard times.
constexpr char kHangUp[] = "sleep 20000\n";
// The call-back offer on quitting (the player has a call-back number): its ok
// with an empty window ends without a request.
constexpr char kNoCallBack[] = "wait 20\nclick 444 311\n";
// The run goes on until the test has seen what it waits for.
constexpr char kStayUp[] = "sleep 600000\n";

} // namespace clicks

class ServiceRun : public ::testing::Test {
protected:
    void SetUp() override;

    // The matchmaker with its greeting naming `helloName`, in a fresh folder;
    // `extra` options are added.
    void serve(const std::string& helloName, const std::vector<std::string>& extra = {});

    // A shot command into this test's folder of pictures.
    std::string shot(const std::string& picture) const;

    // The client with the script, on a raw line to the matchmaker's port;
    // `lineOptions` follow the line's address (",ber=...").
    std::unique_ptr<RunningClient> start(const std::string& script,
                                         const std::string& lineOptions = "");

    // True once the installation's file holds the text.
    bool fileHolds(const std::string& file, const std::string& text,
                   std::chrono::seconds within = std::chrono::seconds(90)) const;

    // The login reached its end: the progress screen said so, and Boot made
    // the notice board.
    bool loggedIn() const;

    // Gives the script time to take a picture (only for a person to look at);
    // true once it is there.
    bool awaitPicture(const std::string& picture) const;

    // Ends a run that stays up as Ctrl-C does.
    static void breakOff(RunningClient& client);

    std::string name_;
    std::string shots_;
    ClientFolder folder_;
    std::unique_ptr<mme2e::MatchmakerRun> service_;
};
