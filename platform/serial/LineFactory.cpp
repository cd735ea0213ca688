/*
 * Turns the text of an environment variable into a serial line that is built but not yet opened.
 * makeLineForCom reads the variable of its port and passes the text to parseLineChoice, which cuts
 * it at the first comma: the head selects the back-end and the tail is read as options. The filled
 * LineChoice then goes to makeLine, which constructs the back-end and wraps it in noise and pacing
 * where asked. A malformed text ends the path before a line is built and comes back as a message.
 */
#include "platform/serial/LineFactory.h"

#include "platform/serial/NoisyLine.h"
#include "platform/serial/PacedLine.h"
#include "platform/serial/PtyLine.h"
#include "platform/serial/TcpLine.h"
#include "platform/serial/TcpLink.h"
#include "platform/serial/TtyLine.h"
#include "platform/serial/VirtualModem.h"

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

bool parseBackEnd(std::string_view text, LineChoice& choice, std::string& error) {
    // An unset variable arrives as empty text and so means the modem. The same holds for an empty
    // head: ",ber=0.1" is a modem with noise.
    if (text.empty() || text == "modem") {
        choice.kind = LineChoice::Kind::Modem;
        return true;
    }
    if (text == "pty") {
        choice.kind = LineChoice::Kind::Pty;
        return true;
    }
    if (text.substr(0, 4) == "tty:") {
        choice.kind = LineChoice::Kind::Tty;
        choice.path = std::string(text.substr(4));
        if (choice.path.empty() || choice.path[0] != '/') {
            error = "tty: needs an absolute device path";
            return false;
        }
        return true;
    }
    if (text.substr(0, 4) == "tcp:") {
        std::string_view rest = text.substr(4);
        // The last colon separates the port, so an IPv6 host keeps its own colons: "[::1]:23"
        // splits into "[::1]" and "23".
        std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            error = "tcp: needs HOST:PORT";
            return false;
        }
        std::string_view host = rest.substr(0, colon);
        // The brackets only set the address apart from the port; the name lookup wants the bare
        // "::1".
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        choice.kind = LineChoice::Kind::Tcp;
        choice.host = std::string(host);
        choice.port = std::string(rest.substr(colon + 1));
        if (choice.host.empty() || !validTcpPort(choice.port)) {
            error = "tcp: needs HOST:PORT with a port from 1 to 65535";
            return false;
        }
        return true;
    }
    error =
        "unknown serial line '" + std::string(text) + "' (modem, tty:/dev/..., pty, tcp:HOST:PORT)";
    return false;
}

// ",ber=RATE" and ",seed=N" after the back-end, each at most once, in any order.
bool parseOptions(std::string_view text, LineChoice& choice, std::string& error) {
    bool haveRate = false, haveSeed = false;
    // The body runs at least once, and a trailing comma leaves one more, empty option, which the
    // last branch rejects.
    for (bool more = true; more;) {
        std::size_t comma = text.find(',');
        std::string option(text.substr(0, comma));
        more = comma != std::string_view::npos;
        if (more) text = text.substr(comma + 1);
        std::size_t eq = option.find('=');
        std::string key = option.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : option.substr(eq + 1);
        char* end = nullptr;
        if (key == "ber" && !haveRate && !value.empty()) {
            double rate = std::strtod(value.c_str(), &end);
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // too.
            if (*end != '\0' || !(rate >= 0 && rate <= 1)) {
                error = "ber= needs a bit error rate from 0 to 1, such as 1e-5";
                return false;
            }
            choice.bitErrorRate = rate;
            haveRate = true;
        } else if (key == "seed" && !haveSeed && !value.empty() && value[0] != '-') {
            // strtoull reports overflow through errno and leaves it alone on success, so an old
            // ERANGE must be cleared first.
            errno = 0;
            // Base 0 takes the C prefixes: "0x10" is 16 and "010" is 8.
            unsigned long long seed = std::strtoull(value.c_str(), &end, 0);
            if (*end != '\0' || errno == ERANGE) {
                error = "seed= needs a whole number";
                return false;
            }
            choice.noiseSeed = seed;
            haveSeed = true;
        } else {
            error = "unknown or repeated line option '" + option + "' (ber=RATE, seed=N)";
            return false;
        }
    }
    return true;
}

} // namespace

bool parseLineChoice(std::string_view text, LineChoice& choice, std::string& error) {
    // A reused choice keeps nothing from an earlier parse. After a failure it may be partly
    // filled.
    choice = LineChoice{};
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return parseBackEnd(text, choice, error);
    if (!parseBackEnd(text.substr(0, comma), choice, error)) return false;
    return parseOptions(text.substr(comma + 1), choice, error);
}

std::unique_ptr<SerialLine> makeLine(const LineChoice& choice, const std::string& label,
                                     bool paced) {
    std::unique_ptr<SerialLine> line;
    switch (choice.kind) {
    case LineChoice::Kind::Modem:
        line = std::make_unique<VirtualModem>();
        break;
    case LineChoice::Kind::Tty:
        line = std::make_unique<TtyLine>(choice.path);
        break;
    case LineChoice::Kind::Pty:
        line = std::make_unique<PtyLine>(label);
        break;
    case LineChoice::Kind::Tcp:
        line = std::make_unique<TcpLine>(choice.host, choice.port);
        break;
    }
    // Noise goes inside pacing, so it is applied only to bytes the pacing has let through. At rate
    // 0 the wrapper is left out.
    if (choice.bitErrorRate > 0)
        line = std::make_unique<NoisyLine>(std::move(line), choice.bitErrorRate, choice.noiseSeed);
    if (paced) line = std::make_unique<PacedLine>(std::move(line));
    return line;
}

std::unique_ptr<SerialLine> makeLineForCom(int com, std::string& error) {
    // The index counts from 0, the names from 1: index 0 reads PARLOMEX_COM1.
    std::string label = "COM" + std::to_string(com + 1);
    std::string variable = "PARLOMEX_" + label;
    const char* text = std::getenv(variable.c_str());
    LineChoice choice;
    std::string why;
    if (!parseLineChoice(text ? text : "", choice, why)) {
        error = variable + ": " + why;
        return nullptr;
    }
    const char* pacing = std::getenv("PARLOMEX_SERIAL_PACING");
    // Unset, empty and exactly "0" mean off; other text, even "no", turns pacing on.
    bool paced = pacing && *pacing && std::string_view(pacing) != "0";
    return makeLine(choice, label, paced);
}

} // namespace platform
