#pragma once
// The login screens on the screen rig, in a fresh installation folder that is
// the current directory: settings with configured games, users.ini, the
// error object and the settings record read from them. With `online()` the
// client API runs in this process against a matchmaker on a free port.

#include "ScreenRig.h"

#include "MatchmakerRun.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The files of the installation; `games` are the configured ones (each
    // also listed in game.dat).
    void install(const std::vector<std::string>& games, const std::string& users);
    static void writeFile(const std::string& name, const std::string& bytes);
    static std::string readFile(const std::string& name);
    // A fresh settings record from the files.
    void rereadSettings();

    // The script to its end and every key it typed delivered.
    void play(const std::string& script);
    // Starts a matchmaker and the client API bound to it over a raw TCP line.
    void online();
    // Delivery as the client's main loop does it, the API's own routers
    // included, until `done` holds or about 20 s have passed.
    bool pumpUntil(const std::function<bool()>& done);
    // The script, run while the API is pumped as well.
    void playOnline(const std::string& script);

    std::unique_ptr<ScreenRig> rig_;
    std::unique_ptr<mme2e::MatchmakerRun> service_;
    std::string folder_;
    std::string previous_;
    bool apiUp_ = false;
};
