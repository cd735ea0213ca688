/*
 * Gives each test a new folder under /tmp and removes it with all its contents afterwards. The
 * helpers take names relative to that folder.
 */
#pragma once
// A fresh folder for one run of a tool, with file helpers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class ToolFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the array then holds the real name; canonical
        // resolves any links in it.
        char pattern[] = "/tmp/tools-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = std::filesystem::canonical(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path path(const std::string& relative) const { return root_ / relative; }
    void writeFile(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories(path(relative).parent_path());
        std::ofstream(path(relative), std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as "", so use exists() to tell a missing file from an
    // empty one.
    std::string readFile(const std::string& relative) const {
        std::ifstream in(path(relative), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(path(relative));
    }

    std::filesystem::path root_;
};
