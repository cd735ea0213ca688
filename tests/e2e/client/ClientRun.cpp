/*
 * Builds a temporary installation folder, spawns a client program in it with a controlled
 * environment, and lets a test watch, signal and reap the process. The child's output goes to two
 * files in the folder, which are read afresh on each request, so it can be examined while the
 * program runs. Both waiting methods poll waitpid and share the ended flag and status, because a
 * process can be reaped only once: whichever sees the end records it for the other and for the
 * destructor. The folder must outlive the client, which keeps a reference to it.
 */
#include "ClientRun.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr char kOut[] = ".client.out";
constexpr char kErr[] = ".client.err";

// Tells whether an inherited variable is left out of the child's environment. The fixed names
// match as prefixes, so "PARLOMEX_DRIVE_" covers every drive. The caller's keys must be followed
// by '=', so PATH drops "PATH=..." but not "PATHS=...".
bool cleared(const char* entry, const Environment& extra) {
    for (const char* prefix : {"PARLOMEX_SCRIPT=", "PARLOMEX_DRIVE_", "PARLOMEX_VIDEO="})
        if (std::strncmp(entry, prefix, std::strlen(prefix)) == 0) return true;
    for (const auto& [key, value] : extra)
        if (std::strncmp(entry, key.c_str(), key.size()) == 0 && entry[key.size()] == '=')
            return true;
    return false;
}

} // namespace

ClientFolder::ClientFolder() {
    // An array and not a pointer, because mkdtemp writes the chosen name over the X's. If it
    // fails, the path stays empty and the destructor removes nothing.
    char pattern[] = "/tmp/client-e2e-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    path_ = fs::canonical(pattern).string();
    for (const char* name : {"parlomex.ini", "users.ini", "game.dat", "modem.dat"})
        fs::copy_file(fs::path(CLIENT_CONFIG_DIR) / name, fs::path(path_) / name);
    for (const char* name : {"parlomex.res", "parlomex.pal"})
        fs::copy_file(fs::path(PARLOMEX_UI_ASSET_DIR) / name, fs::path(path_) / name);
}

ClientFolder::~ClientFolder() {
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

void ClientFolder::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(fs::path(path_) / name, std::ios::binary) << bytes;
}

std::string ClientFolder::read(const std::string& name) const {
    // A file that does not exist reads as an empty string, so the output can be polled before the
    // child has created it.
    std::ifstream in(fs::path(path_) / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void ClientFolder::remove(const std::string& name) const {
    fs::remove(fs::path(path_) / name);
}

bool ClientFolder::exists(const std::string& name) const {
    return fs::exists(fs::path(path_) / name);
}

void ClientFolder::configureGames(const std::vector<std::string>& ids) const {
    // Appends, so the entries land in whichever section ends the file. The id CHESS gives "
    // CHESS=C:\GAMES\CHESS,CHESS.EXE".
    std::ofstream ini(fs::path(path_) / "parlomex.ini", std::ios::app);
    for (const std::string& id : ids)
        ini << "  " << id << "=C:\\GAMES\\" << id << "," << id << ".EXE\n";
}

RunningClient::RunningClient(const std::string& program, const ClientFolder& folder,
                             const std::vector<std::string>& args, const Environment& env)
    : folder_(folder) {
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e)
        if (!cleared(*e, env)) envText.push_back(*e);
    envText.push_back("PARLOMEX_VIDEO=headless");
    for (const auto& [key, value] : env)
        envText.push_back(key + "=" + value);
    // Pointers are taken only once the list of strings is complete: a later push_back could move
    // the strings and leave them dangling.
    std::vector<char*> envp;
    for (std::string& s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argText{program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argText)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    std::string out = folder.path() + "/" + kOut, err = folder.path() + "/" + kErr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The directory changes in the child before the program is executed, so a relative program
    // path would be looked up from the folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

RunningClient::~RunningClient() {
    // A reaped process id may already belong to another process, so the kill is skipped once the
    // end has been recorded.
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool RunningClient::waitForOutput(const std::string& text, std::chrono::milliseconds within) {
    auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        if (out().find(text) != std::string::npos) return true;
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        // Looks once more, since the text may have been written between the search above and the
        // end of the process.
        if (ended_) return out().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void RunningClient::signal(int number) const {
    if (pid_ > 0 && !ended_) kill(pid_, number);
}

int RunningClient::wait(std::chrono::milliseconds within) {
    if (pid_ <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + within;
    // Skipped when waitForOutput() has already reaped the process; the status it stored is used
    // then.
    while (!ended_) {
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // The killed child is still reaped, so that no zombie is left and the destructor has
            // nothing to do.
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            ended_ = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::string RunningClient::out() const {
    return folder_.read(kOut);
}

std::string RunningClient::err() const {
    return folder_.read(kErr);
}
