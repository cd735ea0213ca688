/*
 * Turns the argument list into an Options object and holds the help text. An option with a value
 * moves the shared index past it, numbers go through one range check, and the first problem ends
 * the parsing with a reason. Options left out keep the values they had on entry, and a repeated
 * one takes its last value. After a failure the object may be partly filled, so it is meant for
 * use only on true.
 */
#include "matchmaker/Options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace matchmaker {

// The defaults quoted here are typed by hand and must be kept in step with the member initialisers
// of Options, such as 7018, 1024 and 20.
const char* const usageText =
    "Usage: matchmaker [options]\n"
    "  --listen HOST:PORT   address to listen on (default 127.0.0.1:7018; port 0 picks one)\n"
    "  --db PATH            SQLite database, created with its schema on first start\n"
    "                       (default matchmaker.db)\n"
    "  --seed DIR           seed files loaded when the database is created\n"
    "  --pages DIR          page root: welcome.htm, news.htm, images, files/ for downloads\n"
    "  --bots N             N scripted players for the other roles of a lobby\n"
    "  --transcript FILE    every message both ways, passwords and form data masked\n"
    "                       (- for the standard error)\n"
    "  --log FILE           the event log (default: the standard error)\n"
    "  --port-file FILE     write the port listened on into FILE\n"
    "  --hello-name NAME    the name in the greeting (a client with that nickname\n"
    "                       writes its debug logs)\n"
    "  --chunk-bytes N      data bytes per list read, page and file chunk (default 1024)\n"
    "  --pace-ms N          pause between page and file chunks (default 20)\n"
    "  --blank-club-passwords  send club records in lists without their password\n"
    "  --help               this text\n";

namespace {

// strtol reports overflow through errno, which is cleared first because a success leaves an old
// value in place. The end pointer rejects trailing characters, so "20ms" fails, and the range test
// comes before the narrowing to int. On failure `out` keeps its value.
bool number(const char* text, int min, int max, int& out) {
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (errno || !*text || *end || v < min || v > max) return false;
    out = int(v);
    return true;
}

} // namespace

bool parseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Captures the loop index by reference, so a value taken here is not read again as an
        // option. It is taken as it stands even when it starts with a dash, which lets "-" through
        // as a value.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on, so a bad option after this one still makes the call fail.
            o.help = true;
        } else if (arg == "--blank-club-passwords") {
            o.blankClubPasswords = true;
        } else if (arg == "--listen") {
            if (!value(v)) return false;
            std::string text = v;
            // The last colon splits the text because an IPv6 address has colons of its own:
            // "[::1]:7018" gives "[::1]" and "7018", and the brackets then come off.
            std::size_t colon = text.rfind(':');
            if (colon == std::string::npos || colon + 1 == text.size()) {
                error = "--listen takes HOST:PORT";
                return false;
            }
            o.host = text.substr(0, colon);
            if (o.host.size() >= 2 && o.host.front() == '[' && o.host.back() == ']')
                o.host = o.host.substr(1, o.host.size() - 2);
            o.port = text.substr(colon + 1);
            int port;
            // The port stays text in the options; the number serves only to check it.
            if (!number(o.port.c_str(), 0, 65535, port)) {
                error = "bad port in --listen: " + o.port;
                return false;
            }
        } else if (arg == "--db") {
            if (!value(v)) return false;
            o.db = v;
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            o.seed = v;
        } else if (arg == "--pages") {
            if (!value(v)) return false;
            o.pages = v;
        } else if (arg == "--transcript") {
            if (!value(v)) return false;
            o.transcript = v;
        } else if (arg == "--log") {
            if (!value(v)) return false;
            o.log = v;
        } else if (arg == "--port-file") {
            if (!value(v)) return false;
            o.portFile = v;
        } else if (arg == "--hello-name") {
            if (!value(v)) return false;
            o.helloName = v;
            if (o.helloName.size() > 20) {
                error = "--hello-name takes at most 20 characters";
                return false;
            }
        } else if (arg == "--bots") {
            if (!value(v) || !number(v, 0, 50, o.bots)) {
                // A missing value has already set its own message, which is kept; this counts on
                // `error` being empty on entry.
                if (error.empty()) error = "--bots takes a number from 0 to 50";
                return false;
            }
        } else if (arg == "--chunk-bytes") {
            if (!value(v) || !number(v, 64, 2048, o.chunkBytes)) {
                if (error.empty()) error = "--chunk-bytes takes a number from 64 to 2048";
                return false;
            }
        } else if (arg == "--pace-ms") {
            if (!value(v) || !number(v, 0, 10000, o.paceMs)) {
                if (error.empty()) error = "--pace-ms takes a number from 0 to 10000";
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

} // namespace matchmaker
