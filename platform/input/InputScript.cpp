#include "platform/input/InputScript.h"

#include "platform/input/InputHooks.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace platform {

bool takeScriptScreenshot(const char* path);

namespace {

enum class Op { Move, Down, Up, Keys, Wait, Sleep, Shot, Await, Break, Quit };

struct Command {
    Op op;
    int a = 0, b = 0;
    std::string text; // file for Shot and Await
    std::vector<int> codes;
    std::string needle; // what an Await looks for in its file; empty: that it exists
};

// Polls a screenshot waits after the input before it was taken, so that the
// main loop has dispatched and drawn it.
constexpr int kSettlePolls = 8;
// How long an await goes on before it says, and says again, what it waits for.
constexpr std::chrono::seconds kAwaitReport{30};

struct ScriptState {
    std::vector<Command> commands;
    int pollsSinceMouse = kSettlePolls; // polls since the last mouse command ended
    size_t next = 0;
    bool started = false; // the current command has been started
    int polls = 0;
    std::uint64_t motionMark = 0;
    std::chrono::steady_clock::time_point deadline;
    bool settled = false;
    // PARLOMEX_SCRIPT_PACE: milliseconds before each pointer move and each key
    // or text, so that a person can follow a run in a window.
    int paceMs = 0;
    bool paced = false; // the current command has had its pause
    // An await of a text reads its file on from the end of where the last
    // await of the same text found it (by file and text).
    std::map<std::pair<std::string, std::string>, std::streamoff> found;
    std::streamoff searchedTo = 0; // the current await's file holds no match before here
    std::chrono::steady_clock::time_point nextLook;
};

ScriptState& script() {
    static ScriptState s;
    return s;
}

const std::map<std::string, int>& keyNames() {
    static const std::map<std::string, int> names = {
        {"enter", 13},    {"return", 13}, {"tab", 9},        {"esc", 27},   {"escape", 27},
        {"backspace", 8}, {"space", 32},  {"up", 256},       {"down", 257}, {"left", 258},
        {"right", 259},   {"home", 260},  {"end", 261},      {"pgup", 262}, {"pgdn", 263},
        {"ins", 264},     {"del", 265},   {"shifttab", 266}, {"f1", 272},   {"f2", 273},
        {"f3", 274},      {"f4", 275},    {"f5", 276},       {"f6", 277},   {"f7", 278},
        {"f8", 279},      {"f9", 280},    {"f10", 281},      {"f11", 282},  {"f12", 283}};
    return names;
}

bool parseInt(const std::string& word, int& out) {
    if (word.empty()) return false;
    size_t i = word[0] == '-' ? 1 : 0;
    if (i == word.size()) return false;
    long v = 0;
    for (; i < word.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
        v = v * 10 + (word[i] - '0');
        if (v > 1000000000) return false;
    }
    out = static_cast<int>(word[0] == '-' ? -v : v);
    return true;
}

bool parseQuoted(const std::string& rest, std::string& out) {
    size_t i = rest.find_first_not_of(" \t");
    if (i == std::string::npos || rest[i] != '"') return false;
    for (++i; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '"') return rest.find_first_not_of(" \t\r", i + 1) == std::string::npos;
        if (c == '\\' && i + 1 < rest.size()) c = rest[++i];
        out += c;
    }
    return false;
}

bool parseLine(const std::string& line, std::vector<Command>& out, std::string& why) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op.empty() || op[0] == '#') return true;
    for (auto& c : op)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::vector<std::string> args;
    std::string word;
    if (op != "text" && op != "await")
        while (in >> word)
            args.push_back(word);
    auto ints = [&](size_t n, int* v) {
        if (args.size() != n) return false;
        for (size_t i = 0; i < n; ++i)
            if (!parseInt(args[i], v[i])) return false;
        return true;
    };
    int v[2] = {0, 0};
    if (op == "move" || op == "click") {
        if (!ints(2, v)) return why = op + " needs X and Y", false;
        out.push_back({Op::Move, v[0], v[1], {}, {}, {}});
        if (op == "click") {
            out.push_back({Op::Down, 0, 0, {}, {}, {}});
            out.push_back({Op::Up, 0, 0, {}, {}, {}});
        }
    } else if (op == "down" || op == "up") {
        if (!args.empty()) return why = op + " takes nothing", false;
        out.push_back({op == "down" ? Op::Down : Op::Up, 0, 0, {}, {}, {}});
    } else if (op == "key") {
        if (args.size() != 1) return why = "key needs one name or code", false;
        std::string name = args[0];
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        int code = 0;
        auto it = keyNames().find(name);
        if (it != keyNames().end())
            code = it->second;
        else if (!parseInt(args[0], code) || code < 1 || code > 283 || (code > 266 && code < 272))
            return why = "unknown key " + args[0], false;
        out.push_back({Op::Keys, 0, 0, {}, {code}, {}});
    } else if (op == "text") {
        std::string rest, text;
        std::getline(in, rest);
        if (!parseQuoted(rest, text)) return why = "text needs a quoted text", false;
        Command c{Op::Keys, 0, 0, {}, {}, {}};
        for (unsigned char ch : text)
            if (ch != 0) c.codes.push_back(ch);
        out.push_back(c);
    } else if (op == "wait" || op == "sleep") {
        if (!ints(1, v) || v[0] < 0) return why = op + " needs a count", false;
        out.push_back({op == "wait" ? Op::Wait : Op::Sleep, v[0], 0, {}, {}, {}});
    } else if (op == "shot") {
        if (args.size() != 1) return why = "shot needs a file name", false;
        out.push_back({Op::Shot, 0, 0, args[0], {}, {}});
    } else if (op == "await") {
        std::string file, rest, needle;
        in >> file;
        std::getline(in, rest);
        if (file.empty()) return why = "await needs a file name", false;
        if (rest.find_first_not_of(" \t\r") != std::string::npos &&
            (!parseQuoted(rest, needle) || needle.empty()))
            return why = "await takes a file name and a quoted text", false;
        out.push_back({Op::Await, 0, 0, file, {}, needle});
    } else if (op == "break" || op == "quit") {
        out.push_back({op == "break" ? Op::Break : Op::Quit, 0, 0, {}, {}, {}});
    } else {
        return why = "unknown command " + op, false;
    }
    return true;
}

// True once the file holds the text once more than the earlier awaits of it
// found. Only what was not searched yet is read, a few times a second.
bool fileHolds(const std::string& path, const std::string& needle, bool first) {
    using Clock = std::chrono::steady_clock;
    ScriptState& s = script();
    std::streamoff& from = s.found[{path, needle}];
    if (first) s.searchedTo = from;
    if (!first && Clock::now() < s.nextLook) return false;
    s.nextLook = Clock::now() + std::chrono::milliseconds(20);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    if (in.tellg() < s.searchedTo) s.searchedTo = from = 0; // written anew
    if (!in.seekg(s.searchedTo)) return false;
    std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = tail.find(needle);
    if (at != std::string::npos) {
        from = s.searchedTo + static_cast<std::streamoff>(at + needle.size());
        return true;
    }
    // A match may begin in the last bytes read and end in bytes still to come.
    if (tail.size() >= needle.size())
        s.searchedTo += static_cast<std::streamoff>(tail.size() - needle.size() + 1);
    return false;
}

// Starts or continues the current command; true when it is finished.
bool advance(Command& c) {
    ScriptState& s = script();
    if (!s.started && s.paceMs > 0 && (c.op == Op::Move || c.op == Op::Keys)) {
        auto now = std::chrono::steady_clock::now();
        if (!s.paced) {
            s.paced = true;
            s.deadline = now + std::chrono::milliseconds(s.paceMs);
        }
        if (now < s.deadline) return false;
    }
    // Keys wait until the mouse input before them had time to reach the screen,
    // and mouse input waits until typed keys were taken, so the program sees
    // them in the script's order.
    bool mouse = c.op == Op::Move || c.op == Op::Down || c.op == Op::Up;
    if (!s.started) {
        if (mouse && keysPending() > 0) return false;
        if (c.op == Op::Keys && (mouseChangesPending() || s.pollsSinceMouse < kSettlePolls))
            return false;
    }
    bool first = !s.started;
    s.started = true;
    switch (c.op) {
    case Op::Move:
        if (first) {
            feedPointer(c.a, c.b);
            s.motionMark = mouseMotionReads();
            return false;
        }
        return mouseMotionReads() > s.motionMark;
    case Op::Down:
    case Op::Up:
        if (first) feedButton(kLeftButton, c.op == Op::Down);
        return !mouseChangesPending();
    case Op::Keys:
        for (int code : c.codes)
            feedKeyCode(code);
        return true;
    case Op::Wait:
        if (first) s.polls = c.a;
        return s.polls-- <= 0;
    case Op::Sleep:
        if (first) s.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.a);
        return std::chrono::steady_clock::now() >= s.deadline;
    case Op::Shot:
        if (first) s.settled = false;
        if (!s.settled) {
            if (keysPending() > 0 || mouseChangesPending()) return false;
            s.settled = true;
            s.polls = kSettlePolls;
        }
        if (s.polls-- > 0) return false;
        if (!takeScriptScreenshot(c.text.c_str()))
            std::fprintf(stderr, "input script: screenshot %s failed\n", c.text.c_str());
        return true;
    case Op::Await: {
        bool done = c.needle.empty() ? ::access(c.text.c_str(), F_OK) == 0
                                     : fileHolds(c.text, c.needle, first);
        // An await has no end of its own (the caller's timeout is), but a
        // long one says what it waits for, so that a stalled run tells why.
        auto now = std::chrono::steady_clock::now();
        if (first) s.deadline = now + kAwaitReport;
        if (!done && now >= s.deadline) {
            std::fprintf(stderr, "input script: still waiting for %s%s%s%s\n", c.text.c_str(),
                         c.needle.empty() ? "" : " to hold \"", c.needle.c_str(),
                         c.needle.empty() ? "" : "\"");
            s.deadline = now + kAwaitReport;
        }
        return done;
    }
    case Op::Break:
        raiseBreak();
        return true;
    case Op::Quit:
        raiseQuit();
        return true;
    }
    return true;
}

bool load(std::istream& in, std::string* error) {
    std::vector<Command> commands;
    std::string line, why;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!parseLine(line, commands, why)) {
            if (error != nullptr) *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    ScriptState& s = script();
    s = ScriptState{};
    s.commands = std::move(commands);
    int pace = 0;
    const char* text = std::getenv("PARLOMEX_SCRIPT_PACE");
    if (text != nullptr && parseInt(text, pace) && pace > 0) s.paceMs = pace;
    return true;
}

} // namespace

void resetScriptState() {
    script() = ScriptState{};
}

bool loadInputScript(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error != nullptr) *error = "cannot be opened";
        return false;
    }
    return load(in, error);
}

bool loadInputScriptText(const std::string& text, std::string* error) {
    std::istringstream in(text);
    return load(in, error);
}

bool inputScriptActive() {
    const ScriptState& s = script();
    return s.next < s.commands.size();
}

void stepInputScript() {
    ScriptState& s = script();
    ++s.pollsSinceMouse;
    // Commands that finish at once run back to back; a waiting one ends the poll.
    while (s.next < s.commands.size()) {
        size_t index = s.next;
        if (!advance(s.commands[index])) return;
        Op op = s.commands[index].op;
        if (op == Op::Move || op == Op::Down || op == Op::Up) s.pollsSinceMouse = 0;
        if (s.next == index) { // a hook may have reset the script
            ++s.next;
            s.started = false;
            s.paced = false;
        }
    }
}

} // namespace platform
