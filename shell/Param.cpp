/*
 * Fills one settings record from the command line and the settings files, and writes a nickname or
 * password back to users.ini. parseArgs() and read() set some of the same fields (port, speed,
 * modem init, phone number), so whichever runs later decides them. read() gives up at the first
 * required setting it cannot get, and what it had set before that stays set. Both save methods go
 * through storeUser, which reads the file, changes one element and writes the whole back.
 */
#include "shell/Param.h"

#include "platform/dos/DosPath.h"
#include "service/ApiState.h"
#include "service/CommStack.h"
#include "shell/DatFile.h"
#include "shell/Error.h"
#include "shell/Globals.h"
#include "shell/IniFile.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

constexpr char kUsage[] = "Usage: client [-h] [-p port] [-s speed] [-a init] [-n phone]";
constexpr char kSettingsFile[] = "parlomex.ini";
constexpr char kGamesFile[] = "game.dat";
constexpr char kUsersFile[] = "users.ini";

// The terminal-server host outlives every Param: the stack provider may be
// rebuilt after the Param that named the host was replaced.
String serverAddress;

// Only the letters a to z change, so "ann_7" becomes "ANN_7". The length stays the same, which is
// what lets the text be rewritten in its own buffer.
void upcaseInPlace(const String& s) {
    for (char* p = s.text(); *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
}

// users.ini holds passwords: only its owner may read it. The safe rewrite
// keeps the old file's mode, so the mode is narrowed before the rewrite.
void restrictToOwner(const char* dosName) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(platform::hostPath(dosName), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace, ignored);
}

// Sets one element and writes users.ini back: 0, or -1.
int storeUser(const char* section, const String& name, const String& value) {
    // The file is read afresh so that its other sections and names are still there when the whole
    // is written back.
    IniFile users{String(kUsersFile)};
    if (users.read() != 0) return -1;
    if (users.setString(String(section), name, value) < 0) return -1;
    restrictToOwner(kUsersFile);
    return users.write() == 0 ? 0 : -1;
}

// A required text: the value, or "" and false when the key is missing.
bool required(IniFile& ini, const char* section, const char* key, String& into) {
    return ini.getString(String(section), String(key), into) == 0;
}

void trace(const String& line) {
    traceLine(line.text());
}

void trace(const char* label, std::int32_t value) {
    traceLine((std::string(label) + std::to_string(value)).c_str());
}

// Takes the item over whatever happens: the list owns it after a successful append, and otherwise
// it is deleted here. The caller must not delete it.
template <class T>
void appendOwned(OwningPtrVector<T>& list, T* item) {
    if (!list.append(item)) delete item;
}

} // namespace

Param::Param() : games(10, 10), nicknames(10, 10), passwords(10, 10) {}

Param::~Param() = default;

void Param::parseArgs(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr || arg[0] != '-') continue;
        char option = arg[1];
        if (option == 'h') {
            if (theError != nullptr) theError->fatal(kUsage, 1);
            continue;
        }
        // Only the letter after the dash counts. An unknown option is skipped without its value,
        // which the next turn then skips as well unless it starts with a dash.
        if (option != 'p' && option != 's' && option != 'a' && option != 'n') continue;
        // An option without its value (the last argument) is ignored.
        if (i + 1 >= argc || argv[i + 1] == nullptr) break;
        // The value is taken whatever it starts with: "-a -x" sets modemInit to "-x" and does not
        // look at "-x" as an option.
        const char* value = argv[++i];
        switch (option) {
        case 'p':
            port = std::atoi(value);
            break;
        case 's':
            speed = static_cast<std::int32_t>(std::atol(value));
            break;
        case 'a':
            modemInit = value;
            break;
        default:
            dialNumber = value;
            break;
        }
    }
}

int Param::read() {
    version = "  V1.4a";
    IniFile ini{String(kSettingsFile)};
    if (ini.read() != 0) return -1;

    if (required(ini, "comms", "ip_address", ipAddress)) {
        serverAddress = ipAddress.text();
        ipAddressSetting = serverAddress.text();
    }

    // These two results are ignored because a missing key leaves scratch empty: the comparisons
    // then fail, giving mode 0x101 and vesa false.
    required(ini, "display", "video", scratch);
    videoMode = scratch == String("_SVRES256COLOR") ? 0x103 : 0x101;
    required(ini, "display", "SVGATYPE", scratch);
    vesa = scratch == String("vesa");

    trace(String("server_addr(") + ipAddress + String(")"));

    if (required(ini, "locale", "TZ", tz)) {
        // The last argument, 0, lets a TZ already in the environment win over the one in the file.
        // tzset() then loads whichever is in force.
        if (setenv("TZ", tz.text(), 0) != 0)
            trace(String("setenv(TZ, ") + tz + String(", 0) failed"));
        tzset();
    }

    String portText;
    if (!required(ini, "comms", "port", portText)) return -1;
    static const char* const kPorts[] = {"COM1", "COM2", "COM3", "COM4"};
    // The COM number is the position in the table plus one: "COM3" is at index 2 and gives 3. A
    // text that matches no entry leaves 0, and read() fails.
    int found = 0;
    for (int n = 1; n <= 4; ++n)
        if (portText == String(kPorts[n - 1])) found = n;
    if (found == 0) return -1;
    port = found;

    if (ini.getInt(String("comms"), String("speed"), speed) != 0) return -1;

    // Cleared first because neither setting is required: without an addr entry ioAddress stays 0
    // even if an earlier read() had set it.
    ioAddress = 0;
    irq = 0;
    String addr;
    // Base 0 lets the prefix choose the number base: "0x2F8" and "760" both give 760, while a
    // leading 0 alone means octal.
    if (required(ini, "comms", "addr", addr))
        ioAddress = static_cast<std::int32_t>(std::strtol(addr.text(), nullptr, 0));
    ini.getInt(String("comms"), String("irq"), irq);

    if (!required(ini, "modem", "init", modemInit)) return -1;
    timeout = 0;
    if (!required(ini, "dial", "prefix", dialPrefix)) return -1;
    if (!required(ini, "dial", "number", dialNumber)) return -1;

    DatFile gameData{String(kGamesFile)};
    if (!gameData.open()) return -1;
    games.clear();
    for (;;) {
        // A line that gives an error is skipped only if the line count moved. Going from 4 to 5
        // the loop carries on; staying at 4 it would meet the same error forever.
        std::int16_t before = gameData.line();
        int result = gameData.readLine();
        if (result == -1) break;
        if (result != 0) {
            if (gameData.line() == before) break; // the reader makes no progress
            continue;
        }
        String id;
        if (!gameData.getField(0, id)) continue;
        String directory, program;
        // Value 0 of the game's entry is its directory and value 1 its program. A game without a
        // directory is left out, but a failed lookup of the program does not keep it out.
        if (ini.getString(String("games"), id, 0, directory) != 0) continue;
        ini.getString(String("games"), id, 1, program);
        appendGame(games, new GameEntry(id, directory, program));
    }
    sortGames(games);
    return 0;
}

int Param::readUsers() {
    IniFile users{String(kUsersFile)};
    if (users.read() != 0) return -1;
    users.getString(String("default"), String("nickname"), defaultNickname);
    if (users.findSection(String("users")) != 0) return -1;
    String name;
    while (users.nextName(name) == 0)
        appendOwned(nicknames, new String(name.text()));
    // Sorting has to come before the password loop, which appends in list order: password i then
    // belongs to nickname i.
    sortUsers(nicknames);
    for (String* nick : nicknames) {
        String password;
        if (users.getString(String("users"), *nick, password) != 0) return -1;
        appendOwned(passwords, new String(password.text()));
    }
    return 0;
}

int Param::saveNickname() {
    upcaseInPlace(currentNickname);
    return storeUser("default", String("nickname"), currentNickname);
}

int Param::savePassword() {
    upcaseInPlace(currentPassword);
    // The nickname is the key in the file, so "ann" and "ANN" are stored under the same name. The
    // member itself changes, and later readers see it in upper case.
    upcaseInPlace(currentNickname);
    return storeUser("users", currentNickname, currentPassword);
}

void Param::check() {
    traceLine("Param::check");
    trace(String("  ip_address [") + ipAddress + String("]"));
    trace("  port ", port);
    trace("  speed ", speed);
    trace(String("  init ") + modemInit);
    trace("  timeout ", timeout);
    trace(String("  prefix ") + dialPrefix);
    trace(String("  phone ") + dialNumber);
    for (GameEntry* g : games)
        trace(String("  game ") + g->key + String(",") + g->value);
    trace(String("  default nickname ") + defaultNickname);
    for (String* nick : nicknames)
        trace(String("  user ") + *nick);
}

void sortGames(OwningPtrVector<GameEntry>& games) {
    games.sort(&compareKeyByPointer);
}

void sortUsers(OwningPtrVector<String>& names) {
    names.sort(&compareStringPtrs);
}

void appendGame(OwningPtrVector<GameEntry>& games, GameEntry* entry) {
    appendOwned(games, entry);
}
