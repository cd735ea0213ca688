#pragma once
// A client program run as a person would start it, but headless: in an
// installation folder of its own (the delivered settings and this build's
// toolkit resources), with its output streams kept in files there.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class ClientFolder {
public:
    // A fresh temporary folder holding the files a fresh installation has.
    ClientFolder();
    ~ClientFolder();
    ClientFolder(const ClientFolder&) = delete;
    ClientFolder& operator=(const ClientFolder&) = delete;

    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    void remove(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Configures games in parlomex.ini as the Setup screen would (the
    // delivered settings end with an empty games section): each one's
    // directory C:\GAMES\<id> and its program <id>.EXE.
    void configureGames(const std::vector<std::string>& ids) const;

private:
    std::string path_;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

class RunningClient {
public:
    // Starts the program in the folder with PARLOMEX_VIDEO=headless and the
    // extra environment; PARLOMEX_SCRIPT and the drive mappings are cleared
    // unless given.
    RunningClient(const std::string& program, const ClientFolder& folder,
                  const std::vector<std::string>& args, const Environment& env = {});
    ~RunningClient();
    RunningClient(const RunningClient&) = delete;
    RunningClient& operator=(const RunningClient&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // True once the standard output holds the text.
    bool waitForOutput(const std::string& text,
                       std::chrono::milliseconds within = std::chrono::seconds(60));
    void signal(int number) const;
    // The exit status; -1 when it ended by a signal, or did not end in time (it is then killed).
    int wait(std::chrono::milliseconds within = std::chrono::seconds(120));
    std::string out() const;
    std::string err() const;

private:
    const ClientFolder& folder_;
    pid_t pid_ = -1;
    int status_ = -1;
    bool ended_ = false;
};
