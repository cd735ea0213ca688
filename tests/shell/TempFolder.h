/*
 * Runs each test inside its own directory and can make writes fail at a chosen size. Setup enters
 * the directory, so tests may use relative names, and teardown leaves it before deleting it. The
 * size limit applies to the whole process and ends with the limiting object's scope.
 */
#pragma once
// A fresh folder that is the current directory for one test.

#include "platform/dos/DosPath.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/shell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // mkdtemp has put the real name into `pattern`; canonical() resolves links in it, so
        // folder_ compares equal to what current_path() gives.
        folder_ = std::filesystem::canonical(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        platform::resetDriveRoots();
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
        platform::resetDriveRoots();
    }
    static void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

// Files written while it lives fail past `bytes` (a full disk, as far as a
// writer can tell), even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process; once it is ignored, the write past the limit fails
        // instead.
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved_;
        // Only the soft limit drops. The hard limit stays, so the destructor can raise the soft
        // one again without privileges.
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_;
    void (*handler_)(int);
};
