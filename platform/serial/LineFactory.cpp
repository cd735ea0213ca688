#include "platform/serial/LineFactory.h"

#include "platform/serial/PacedLine.h"
#include "platform/serial/PtyLine.h"
#include "platform/serial/TcpLine.h"
#include "platform/serial/TcpLink.h"
#include "platform/serial/TtyLine.h"
#include "platform/serial/VirtualModem.h"

#include <cstdlib>

namespace platform {

bool parseLineChoice(std::string_view text, LineChoice& choice, std::string& error) {
    choice = LineChoice{};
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
        std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            error = "tcp: needs HOST:PORT";
            return false;
        }
        std::string_view host = rest.substr(0, colon);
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
    if (paced) line = std::make_unique<PacedLine>(std::move(line));
    return line;
}

std::unique_ptr<SerialLine> makeLineForCom(int com, std::string& error) {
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
    bool paced = pacing && *pacing && std::string_view(pacing) != "0";
    return makeLine(choice, label, paced);
}

} // namespace platform
