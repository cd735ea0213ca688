#pragma once
// The matchmaker's command line.

#include <string>

namespace matchmaker {

struct Options {
    std::string host = "127.0.0.1";
    std::string port = "7018";
    std::string db = "matchmaker.db";
    std::string seed;  // loaded into a new database
    std::string pages; // page root
    int bots = 0;
    std::string transcript; // file, or "-" for the standard error
    std::string log = "-";  // file, or "-" for the standard error
    std::string portFile;   // the port actually bound is written here
    std::string helloName;
    int chunkBytes = 1024;
    int paceMs = 20;
    bool blankClubPasswords = false;
    bool help = false;
};

// False with the reason for anything it does not understand.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

extern const char* const usageText;

} // namespace matchmaker
