// matchmaker: the stand-in for the matchmaking service.

#include "matchmaker/Bots.h"
#include "matchmaker/Options.h"
#include "matchmaker/Seed.h"
#include "matchmaker/Server.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

namespace {

// A signal handler may portably write only to such an object; volatile makes the loop in main read
// it afresh on each round.
volatile std::sig_atomic_t stopRequested = 0;

// Does no more than set the flag, since logging or closing connections is not allowed inside a
// handler. main does that work after its loop.
void onSignal(int) {
    stopRequested = 1;
}

} // namespace

int main(int argc, char** argv) {
    using namespace matchmaker;
    Options options;
    std::string error;
    // Exit status 2 means a bad command line; failures after this point return 1.
    if (!parseOptions(argc, argv, options, error)) {
        std::cerr << "matchmaker: " << error << "\n" << usageText;
        return 2;
    }
    if (options.help) {
        std::cout << usageText;
        return 0;
    }

    // Zeroing leaves SA_RESTART unset, so a signal can cut a blocking call short and the loop gets
    // to see the flag.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a socket whose peer has gone would otherwise end the whole process; now the write
    // just fails.
    std::signal(SIGPIPE, SIG_IGN);

    // Declared before log and transcript, which keep pointers to these streams, so they are
    // destroyed after them.
    std::ofstream logFile, transcriptFile;
    std::ostream* logStream = &std::cerr;
    if (options.log != "-") {
        logFile.open(options.log, std::ios::app);
        if (!logFile) {
            std::cerr << "matchmaker: cannot write the log " << options.log << "\n";
            return 1;
        }
        logStream = &logFile;
    }
    Log log(logStream);
    Transcript transcript;
    // "-" sends the transcript to standard error, and an empty option leaves it without a stream.
    if (options.transcript == "-") {
        transcript.setStream(&std::cerr);
    } else if (!options.transcript.empty()) {
        transcriptFile.open(options.transcript, std::ios::app);
        if (!transcriptFile) {
            std::cerr << "matchmaker: cannot write the transcript " << options.transcript << "\n";
            return 1;
        }
        transcript.setStream(&transcriptFile);
    }

    // Has to be asked before the store is opened, because opening creates the file.
    bool existed = std::filesystem::exists(options.db);
    // Held by pointer so that a failed seed load can close the database before its files are
    // removed.
    auto store = std::make_unique<Store>();
    if (!store->open(options.db, error)) {
        std::cerr << "matchmaker: " << error << "\n";
        return 1;
    }
    if (store->created() && !options.seed.empty()) {
        if (!loadSeed(*store, options.seed, error)) {
            std::cerr << "matchmaker: seed data: " << error << "\n";
            // A database without its seed would never be seeded again.
            store.reset();
            // A file that was there before this run is kept, even if its schema is new. The two
            // suffixes are the companion files SQLite keeps in WAL mode.
            if (!existed)
                for (const char* suffix : {"", "-wal", "-shm"})
                    std::filesystem::remove(options.db + suffix);
            return 1;
        }
        log.line(0, "database " + options.db + " created from " + options.seed);
    } else if (!options.seed.empty()) {
        log.line(0, "database " + options.db + " exists: the seed files are not loaded again");
    }

    ServiceConfig config;
    config.pages = options.pages;
    config.chunkBytes = options.chunkBytes;
    config.helloName = options.helloName;
    config.sendClubPasswords = !options.blankClubPasswords;
    // Service and Server are built on references to the hasher, so it is declared first and
    // outlives both.
    PasswordHasher hasher(2);
    Service service(*store, hasher, config, log, transcript);

    ConnectionConfig connection;
    connection.pace = std::chrono::milliseconds(options.paceMs);
    Server server(service, hasher, connection);
    if (!server.listen(options.host, options.port, error)) {
        std::cerr << "matchmaker: " << error << "\n";
        return 1;
    }
    if (!options.portFile.empty()) {
        // Written under a temporary name and then renamed, so a program waiting for the file never
        // reads it half written. This comes after listen, when the port is known.
        std::ofstream portFile(options.portFile + ".tmp");
        portFile << server.port() << "\n";
        portFile.close();
        std::filesystem::rename(options.portFile + ".tmp", options.portFile);
    }
    log.line(0, "listening on " + options.host + ":" + std::to_string(server.port()));

    // Declared after the service it uses, and so destroyed before it.
    Bots bots(service, options.bots);
    if (options.bots > 0) log.line(0, std::to_string(bots.start()) + " scripted players started");

    // A stop request is noticed when the current round returns, not in the middle of it.
    while (!stopRequested)
        server.runOnce(100);
    log.line(0, "stopping");
    // Connections are closed while the service, hasher and store still exist; these are destroyed
    // only when main returns.
    server.closeAll("the matchmaker stopped");
    hasher.drain();
    return 0;
}
