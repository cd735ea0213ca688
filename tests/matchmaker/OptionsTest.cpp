// The command line.

#include "matchmaker/Options.h"

#include <gtest/gtest.h>

#include <vector>

namespace mmtest {
namespace {

using namespace matchmaker;

// Puts a program name in front, because parseOptions takes its arguments as main does, with the
// options starting at index 1. args is a copy, so the caller's list stays as it was.
bool parse(std::vector<const char*> args, Options& o, std::string& error) {
    args.insert(args.begin(), "matchmaker");
    return parseOptions(int(args.size()), args.data(), o, error);
}

TEST(Options, DefaultsAndEveryOption) {
    Options o;
    std::string error;
    // No arguments at all, so what follows are the defaults.
    ASSERT_TRUE(parse({}, o, error));
    EXPECT_EQ(o.host, "127.0.0.1");
    EXPECT_EQ(o.port, "7018");
    EXPECT_EQ(o.db, "matchmaker.db");
    EXPECT_EQ(o.bots, 0);
    EXPECT_EQ(o.chunkBytes, 1024);
    ASSERT_TRUE(parse({"--listen",
                       "0.0.0.0:0",
                       "--db",
                       "x.db",
                       "--seed",
                       "s",
                       "--pages",
                       "p",
                       "--bots",
                       "3",
                       "--transcript",
                       "-",
                       "--log",
                       "l",
                       "--port-file",
                       "f",
                       "--hello-name",
                       "ANN",
                       "--chunk-bytes",
                       "512",
                       "--pace-ms",
                       "0",
                       "--blank-club-passwords"},
                      o, error))
        << error;
    EXPECT_EQ(o.host, "0.0.0.0");
    EXPECT_EQ(o.port, "0");
    EXPECT_EQ(o.db, "x.db");
    EXPECT_EQ(o.seed, "s");
    EXPECT_EQ(o.pages, "p");
    EXPECT_EQ(o.bots, 3);
    EXPECT_EQ(o.transcript, "-");
    EXPECT_EQ(o.portFile, "f");
    EXPECT_EQ(o.helloName, "ANN");
    EXPECT_EQ(o.chunkBytes, 512);
    EXPECT_EQ(o.paceMs, 0);
    EXPECT_TRUE(o.blankClubPasswords);
    // An IPv6 host has colons of its own, so it comes in brackets, which are stripped:
    // "[::1]:7100" gives "::1" and "7100".
    ASSERT_TRUE(parse({"--listen", "[::1]:7100"}, o, error));
    EXPECT_EQ(o.host, "::1");
    EXPECT_EQ(o.port, "7100");
}

// Each case breaks one rule: no colon, a port above 65535, a word for a number, a number out of
// range, a value missing at the end, an unknown name. The message is compared whole, so the
// wording and the limits in it are fixed here too.
TEST(Options, MistakesAreExplained) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"--listen", "7018"}, "--listen takes HOST:PORT"},
        {{"--listen", "h:99999"}, "bad port in --listen: 99999"},
        {{"--bots", "many"}, "--bots takes a number from 0 to 50"},
        {{"--chunk-bytes", "4096"}, "--chunk-bytes takes a number from 64 to 2048"},
        {{"--db"}, "--db needs a value"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
    };
    for (const Case& k : cases) {
        // Fresh for each case, so that no value or message carries over from the one before.
        Options o;
        std::string error;
        EXPECT_FALSE(parse(k.args, o, error));
        EXPECT_EQ(error, k.error);
    }
}

} // namespace
} // namespace mmtest
