/*
 * Turns a game's command template into an argument vector and runs it through lobbyApi.spawn.
 * Tokens are cut at blanks first and expanded afterwards, so a parameter text with blanks stays
 * one argument. A launch that did not get as far as the game hands the line back, and the display
 * and mouse are set up again once the launcher has been called.
 */
#include "screens/lobby/GameCommand.h"

#include "screens/lobby/LobbyApi.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/MouseQueue.h"

#include <cstring>
#include <string>

const char* expandGameArgument(const char* token, const char* parameters, int& usedA) {
    static std::string out;
    out.clear();
    for (const char* p = token; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // The character after the percent sign is consumed with it, so "%%A" gives "%A" as plain
        // text and leaves usedA alone.
        char next = p[1];
        if (next == '\0') {
            out += '%';
            break;
        }
        ++p;
        switch (next) {
        case 'A':
            out += parameters != nullptr ? parameters : "";
            usedA = 1;
            break;
        case 'P':
            out += std::to_string(theParam != nullptr ? theParam->port : 0);
            break;
        case 'S':
            out += std::to_string(static_cast<long>(theParam != nullptr ? theParam->speed : 0));
            break;
        default: // "%%" and any other "%x" give the second character
            out += next;
            break;
        }
    }
    return out.c_str();
}

namespace {

// The text as the next entry of the vector, when it fits.
bool addArgument(GameArguments& out, const char* text) {
    std::size_t n = std::strlen(text);
    if (out.count >= kMaxGameArguments) return false;
    // The NUL counts too: with 140 bytes used, a text of 3 fits the 144 and one of 4 does not.
    if (static_cast<std::size_t>(out.used) + n + 1 > static_cast<std::size_t>(kGameArgumentArea))
        return false;
    char* place = out.area + out.used;
    std::memcpy(place, text, n + 1);
    // argv points into out.area, so a copied GameArguments would still point into the original.
    out.argv[out.count++] = place;
    out.used += static_cast<int>(n + 1);
    return true;
}

} // namespace

bool buildGameArguments(const char* commandTemplate, const char* parameters, GameArguments& out) {
    out = GameArguments{};
    if (commandTemplate == nullptr) return false;
    const char* params = parameters != nullptr ? parameters : "";
    std::string copy(commandTemplate);
    int usedA = 0;
    std::size_t at = 0;
    for (;;) {
        at = copy.find_first_not_of(' ', at);
        if (at == std::string::npos) break;
        std::size_t end = copy.find(' ', at);
        std::string token = copy.substr(at, end == std::string::npos ? end : end - at);
        if (!addArgument(out, expandGameArgument(token.c_str(), params, usedA))) return false;
        if (end == std::string::npos) break;
        at = end;
    }
    if (out.count == 0) return false; // no program to run
    // The expander sets usedA but does not clear it, so one %A in any token suppresses this extra
    // argument. Without %A it is added even when the parameter text is empty.
    if (usedA == 0 && !addArgument(out, params)) return false;
    out.argv[out.count] = nullptr;
    return true;
}

int launchGame(const char* directory, const char* commandTemplate, const char* parameters,
               char mode) {
    GameArguments args;
    if (!buildGameArguments(commandTemplate, parameters, args)) {
        giveBackGameLine(mode);
        return -1;
    }
    // Stays false when spawn is null, so that case gives the line back too.
    bool tried = false;
    int result = lobbyApi.spawn != nullptr ? lobbyApi.spawn(directory, args.argv, mode, tried) : -1;
    // Decided on what the launcher did, not on a failure text another call may have left.
    if (!tried) giveBackGameLine(mode);
    // The game owned the screen and the mouse meanwhile.
    if (displayContext != nullptr && displayContext->display != nullptr) {
        displayContext->display->SetMode();
        displayContext->display->Blank();
    }
    MouseQueue::shutdown();
    MouseQueue::init(Size(640, 480));
    return result;
}

void giveBackGameLine(char mode) {
    if (mode != 'N') return;
    if (lobbyApi.filler != nullptr) lobbyApi.filler();
    if (lobbyApi.gameLeave != nullptr) lobbyApi.gameLeave();
}
