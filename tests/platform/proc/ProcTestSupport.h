#pragma once
// A scratch folder that is the current directory for one test, with small programs written into
// it; and the test game the build made.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>

class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/proc-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
        path_ = std::filesystem::canonical(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    const std::filesystem::path& path() const { return path_; }

    // A file at `name` (relative to the folder), its folders made; executable on request.
    void write(const std::string& name, const std::string& text, bool executable = false) const {
        std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        ::chmod(p.c_str(), executable ? 0755 : 0644);
    }
    // A shell script (a fixture program; the launcher itself never runs a shell).
    void script(const std::string& name, const std::string& body) const {
        write(name, "#!/bin/sh\n" + body + "\n", true);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

inline const char* testGamePath() {
    return PARLOMEX_TESTGAME;
}
