#pragma once
// The client's settings record: what the command line, parlomex.ini, game.dat
// and users.ini say, the nickname and password of the current login, the
// service's clock and the version text. One instance, theParam, is read by
// every screen.

#include "framework/PtrVector.h"
#include "framework/String.h"
#include "framework/StringPair.h"

#include <cstdint>

// One configured game: key = its identifier, value = the game's directory,
// "\" and the program text of its [games] entry (file name and arguments).
using GameEntry = StringPair;

class Param {
public:
    // Every text and list empty, the service clock fields 0; the numbers that
    // only the options and read() set start from defaults (640x480, no port,
    // speed 0), so a run without parlomex.ini still has defined settings.
    Param();
    ~Param();
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    // The command-line options, from the second argument on.
    void parseArgs(int argc, char** argv);
    // parlomex.ini and game.dat: 0, or -1 at the first missing or bad required setting.
    int read();
    // users.ini: 0, or -1.
    int readUsers();
    // users.ini's default nickname := the current nickname (upper-cased): 0, or -1.
    int saveNickname();
    // users.ini's password of the current nickname := the current password
    // (both upper-cased): 0, or -1. The only way a password reaches the file.
    int savePassword();
    // The settings (never a password) to the trace.
    void check();

    std::int32_t serviceClockAtLogin = 0;
    std::int32_t localClockAtLogin = 0;
    // The service's date and time, broken down (year since 1900, month 0-11).
    std::int32_t serviceYear = 0;
    std::int32_t serviceMonth = 0;
    std::int32_t serviceDay = 0;
    std::int32_t serviceHour = 0;
    std::int32_t serviceMinute = 0;
    std::int32_t serviceSecond = 0;
    String scratch;
    std::int16_t videoMode = 0x101;
    bool vesa = false; // [display] SVGATYPE=vesa; the framebuffer has no chipset to detect
    String ipAddress;
    std::int32_t port = 0; // COM number 1-4
    std::int32_t speed = 0;
    std::int32_t irq = 0;       // 0: the port's default
    std::int32_t ioAddress = 0; // 0: the port's default
    String tz;
    String modemInit;
    std::int32_t timeout = 0;
    String dialPrefix;
    String dialNumber;
    OwningPtrVector<GameEntry> games; // sorted by identifier
    String defaultNickname;
    String callbackNumber;
    OwningPtrVector<String> nicknames; // sorted
    OwningPtrVector<String> passwords; // the stored password of nickname i
    String currentNickname;
    String currentPassword;
    String version;
};

// Sort by text with strcmp: byte order, upper case before lower case.
void sortGames(OwningPtrVector<GameEntry>& games);
void sortUsers(OwningPtrVector<String>& names);
void appendGame(OwningPtrVector<GameEntry>& games, GameEntry* entry);
