/*
 * Builds a throwaway installation for each login test, feeds input to the screens and removes
 * everything afterwards. SetUp makes a temporary folder the current directory, so the relative
 * file names used here land in it, then writes the settings and reads them into theParam. Offline
 * tests type through play; online tests call online first and then use playOnline or pumpUntil,
 * which pump the client API as well as the rig. The settings record, the error object and the
 * current directory belong to the whole process, so two of these tests cannot run side by side in
 * one process.
 */
#include "LoginFixture.h"

#include "platform/dos/DosPath.h"
#include "platform/input/InputScript.h"
#include "platform/input/Keyboard.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "shell/Error.h"
#include "shell/Globals.h"
#include "shell/Link.h"
#include "shell/Param.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

void LoginTest::SetUp() {
    rig_ = std::make_unique<ScreenRig>();
    char pattern[] = "/tmp/login-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = fs::canonical(pattern).string();
    previous_ = fs::current_path().string();
    fs::current_path(folder_);
    platform::resetDriveRoots();
    // A fresh exit flag for every test.
    delete theError;
    theError = new Error;
    install({"CHESS", "TANKS"}, "[default]\n  nickname=ANN\n[users]\n  ANN=SECRET\n  BOB=\n");
    rereadSettings();
}

void LoginTest::TearDown() {
    rig_->pump();
    // The flag is also set by tests that start the API themselves, so pxExit runs exactly when
    // there is something to end.
    if (apiUp_) pxExit();
    delete theParam;
    theParam = nullptr;
    rig_.reset();
    service_.reset();
    // The folder is left before it is removed, and the error code keeps a failed removal from
    // throwing here.
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    platform::resetDriveRoots();
}

void LoginTest::install(const std::vector<std::string>& games, const std::string& users) {
    std::string ini = "[comms]\n  ip_address=127.0.0.1\n  port=COM1\n  speed=38400\n"
                      "[modem]\n  type=\"Virtual modem\"\n  init=ATZ\n"
                      "[dial]\n  prefix=\n  number=5550100\n[games]\n";
    std::string dat;
    for (const std::string& g : games) {
        // CHESS becomes "CHESS=C:\GAMES\CHESS,CHESS.EXE" here and a comma-separated line in
        // game.dat. An empty list leaves the games section without entries.
        ini += "  " + g + "=C:\\GAMES\\" + g + "," + g + ".EXE\n";
        dat += g + ",C:\\GAMES\\" + g + "," + g + ".EXE\n";
    }
    writeFile("parlomex.ini", ini);
    writeFile("game.dat", dat);
    writeFile("users.ini", users);
    writeFile("modem.dat", "Virtual modem,ATZ\nGeneric Hayes compatible,AT&F\n");
}

void LoginTest::writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

std::string LoginTest::readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void LoginTest::rereadSettings() {
    delete theParam;
    theParam = new Param;
    theParam->read();
    theParam->readUsers();
}

void LoginTest::play(const std::string& script) {
    rig_->play(script);
    // The limit of 1000 pumps ends the wait if a screen never takes its keys.
    for (int i = 0; i < 1000 && platform::keysPending() > 0; ++i)
        rig_->pump(1);
    rig_->pump();
}

void LoginTest::online() {
    service_ = std::make_unique<mme2e::MatchmakerRun>(
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    ASSERT_TRUE(service_->running());
    std::string line = "tcp:127.0.0.1:" + std::to_string(service_->port());
    setenv("PARLOMEX_COM1", line.c_str(), 1);
    ASSERT_EQ(pxInit(), 0);
    // Set before the link is opened, so TearDown ends the API even when openLink fails.
    apiUp_ = true;
    static const char* args[] = {"client", "-cvec", "96", nullptr};
    ASSERT_EQ(openLink(3, const_cast<char**>(args)), 0);
}

bool LoginTest::pumpUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pumpEvents();
        rig_->pump(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void LoginTest::playOnline(const std::string& script) {
    std::string error;
    ASSERT_TRUE(platform::loadInputScriptText(script, &error)) << error;
    ASSERT_TRUE(pumpUntil([] {
        return !platform::inputScriptActive() && platform::keysPending() == 0;
    })) << "the script did not run to its end";
    // An empty key queue does not mean that the effects of the last key have arrived; these rounds
    // deliver them.
    for (int i = 0; i < 8; ++i) {
        pumpEvents();
        rig_->pump(1);
    }
}
