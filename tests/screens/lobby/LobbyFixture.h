#pragma once
// A lobby on the screen bench: a settings record with the user's nickname and
// a configured game, the lobby's client API calls recorded as text in place
// of the real ones, and answers sent as the API would post them.

#include "ScreenRig.h"

#include "framework/Messages.h"
#include "framework/RecordHandle.h"
#include "screens/lobby/Candidate.h"
#include "screens/lobby/LobbyApi.h"
#include "service/ApiState.h"
#include "service/Records.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Button.h"
#include "ui/DataEntry.h"
#include "ui/Field.h"
#include "ui/ListBox.h"
#include "ui/ScrollBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lobbytest {

// What went out through the lobby's API table, one line a call.
inline std::vector<std::string> calls;
// What the recorded launcher was given, and what it answers.
struct Spawned {
    std::string directory;
    // Copies of the strings, so they stay readable after the caller's argument area is gone.
    std::vector<std::string> argv;
    char mode = 0;
};
// One entry for each call of the launcher, also for those answered with a failure.
inline std::vector<Spawned> spawned;
// Returned by the recorded spawn as it stands at the time of the call, so a test sets it before
// launching; -1 plays a launcher that failed.
inline int spawnResult = 0;

// Building a std::string from a null pointer is undefined, so a null argument is recorded as a
// visible word instead.
inline std::string text(const char* t) {
    return t != nullptr ? t : "(null)";
}

// A zero char would put a NUL inside the recorded line, where a comparison fails without showing
// why; a dash stands for it.
inline std::string ch(char c) {
    return c != 0 ? std::string(1, c) : std::string("-");
}

// A record as "offer 5 BOB P A", "proposal 5 W", "chat 5 ANN hello", "parameter 5 MAP CITY".
inline std::string describe(int code, const void* r) {
    // The code alone decides the cast: r must point to the record type of that table, as nothing
    // in the pointer can be checked.
    switch (code) {
    case TableOffer: {
        auto* o = static_cast<const offer*>(r);
        return "offer " + std::to_string(o->proposal) + " " + o->player + " " + ch(o->type) + " " +
               ch(o->status);
    }
    case TableProposal: {
        auto* p = static_cast<const proposal*>(r);
        // The player's name itself is not printed, only that there is one: status W gives
        // "proposal 5 W" with an empty name and "proposal 5 W +" with a filled one.
        return "proposal " + std::to_string(p->id) + " " + ch(p->status) +
               (p->player[0] ? " +" : "");
    }
    case TableChat: {
        auto* c = static_cast<const chat*>(r);
        return "chat " + std::to_string(c->proposal) + " " + c->player + " " + c->message;
    }
    case TableParameter: {
        auto* p = static_cast<const parameter*>(r);
        return "parameter " + std::to_string(p->proposal) + " " + p->name + " " + p->value;
    }
    // A table without a format of its own still leaves a line with its number, so an unexpected
    // call shows up in the comparison.
    default:
        return "table " + std::to_string(code);
    }
}

// Each entry adds its line to calls and answers 0, except spawn, which answers spawnResult. An
// entry not assigned here keeps only what a{} gives it, so a function added to LobbyApi needs a
// recorder here before a test reaches it.
inline LobbyApi recordingApi() {
    LobbyApi a{};
    a.fileOpen = [](int type, int fid, const char* name, const char* filter) {
        // Gives lines such as "open 6 10 game [TANKS,MAP]": type, fid, name, then the filter in
        // brackets, which keep an empty filter visible.
        calls.push_back("open " + std::to_string(type) + " " + std::to_string(fid) + " " +
                        text(name) + " [" + text(filter) + "]");
        return 0;
    };
    a.fileRead = [](int fid) {
        calls.push_back("read " + std::to_string(fid));
        return 0;
    };
    a.fileClose = [](int fid) {
        calls.push_back("close " + std::to_string(fid));
        return 0;
    };
    a.create = [](int code, const void* r) {
        calls.push_back("create " + describe(code, r));
        return 0;
    };
    a.update = [](int code, const void* r) {
        calls.push_back("update " + describe(code, r));
        return 0;
    };
    a.remove = [](int code, const void* r) {
        calls.push_back("delete " + describe(code, r));
        return 0;
    };
    a.offer = [](std::int32_t id) {
        calls.push_back("pxOffer " + std::to_string(id));
        return 0;
    };
    a.retract = [](std::int32_t id) {
        calls.push_back("pxRetract " + std::to_string(id));
        return 0;
    };
    a.accept = [](std::int32_t id, const char* nick) {
        calls.push_back("pxAccept " + std::to_string(id) + " " + text(nick));
        return 0;
    };
    a.reject = [](std::int32_t id, const char* nick) {
        calls.push_back("pxReject " + std::to_string(id) + " " + text(nick));
        return 0;
    };
    a.cancel = [] {
        calls.push_back("pxCancel");
        return 0;
    };
    a.message = [](const char* nick, const char* t) {
        calls.push_back("pxMessage " + text(nick) + " " + text(t));
        return 0;
    };
    a.setParam = [](const char* name, const char* value) {
        calls.push_back("pxSetParam " + text(name) + " " + text(value));
        return 0;
    };
    a.start = [] {
        calls.push_back("pxStart");
        return 0;
    };
    a.play = [](char mode) {
        calls.push_back(std::string("pxPlay ") + mode);
        return 0;
    };
    a.spawn = [](const char* dir, const char* const* argv, char mode, bool& tried) {
        // Set on every call, even when spawnResult is a failure: the launcher was reached,
        // whatever came of it.
        tried = true;
        Spawned s{text(dir), {}, mode};
        // The vector carries no count; the null pointer after the last argument is what ends the
        // loop, so the caller must supply it.
        for (int i = 0; argv[i] != nullptr; ++i)
            s.argv.emplace_back(argv[i]);
        spawned.push_back(s);
        calls.push_back("spawn");
        return spawnResult;
    };
    a.filler = [] {
        calls.push_back("filler");
        return 0;
    };
    a.gameLeave = [] {
        calls.push_back("pxGameLeave");
        return 0;
    };
    return a;
}

// Where the widgets sit, for input scripts.
inline std::string clickAt(int x, int y) {
    // The line ends in a newline so that clicks can be joined with + into one script, such as
    // parameterRow(0) + kSetup.
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}
// kAccept and kChallenge are the same point, and so are kReject and kJoin: the click reaches
// whichever button the lobby shows there, so the constant's name does not prove which one was
// pressed.
inline const std::string kStart = clickAt(88, 326), kAccept = clickAt(296, 346),
                         kReject = clickAt(296, 374), kSetup = clickAt(407, 374),
                         kChallenge = clickAt(296, 346), kJoin = clickAt(296, 374),
                         kWithdraw = clickAt(88, 298), kCv = clickAt(407, 346),
                         kNotice = clickAt(351, 427), kHelp = clickAt(57, 424),
                         kParamsDown = clickAt(188, 334), kPlayersDown = clickAt(391, 308),
                         kPlayersUp = clickAt(391, 244);
// Row i of the player and parameter tables (13 pixels a line from y 235).
inline std::string playerRow(int i) {
    // The added 6 aims at the middle of a 13 pixel line: row 0 is clicked at y 241, row 2 at 267.
    // The row counts from the top of the visible table, not from the start of a scrolled list.
    return clickAt(440, 235 + 13 * i + 6);
}
inline std::string parameterRow(int i) {
    return clickAt(200, 235 + 13 * i + 6);
}

class LobbyTest : public ::testing::Test {
protected:
    static constexpr std::int32_t kId = 5;

    // The recorded state is global and outlives a test, so it is emptied here. The recorder is in
    // place before any test body can build a lobby.
    void SetUp() override {
        calls.clear();
        spawned.clear();
        spawnResult = 0;
        lobbyApi = recordingApi();
        theParam = new Param();
        // The same name open passes as the proposer when its first argument is true, which makes
        // the user the one who proposed.
        theParam->currentNickname = String("ANN");
        theParam->port = 2;
        theParam->speed = 19200;
        // No %A in the command, so a launch adds the parameter text as the last argument. With
        // port 2 and speed 19200 the tokens become "TANKS.EXE", "/com2" and "/baud19200".
        appendGame(theParam->games, new GameEntry(String("TANKS"), String("C:\\GAMES\\TANKS"),
                                                  String("TANKS.EXE /com%P /baud%S")));
    }
    void TearDown() override {
        // The order matters: the lobby goes first and the pump delivers what its end sent, while
        // the recorder and theParam are still there. Only then are the real API put back and the
        // settings deleted.
        lobby.reset();
        rig.pump();
        traceLog.close();
        lobbyApi = realLobbyApi();
        delete theParam;
        theParam = nullptr;
    }

    // A lobby of proposal 5 for TANKS, shown.
    void open(bool proposer, const char* mode = "A") {
        lobby = std::make_unique<Candidate>(rig.owner().address(), kId, "TANKS",
                                            proposer ? "ANN" : "BOB", "NOW", "1-10",
                                            proposer ? 1 : 0, mode);
        rig.pump();
        // What the opening itself called and sent is dropped, so that a test's expectations begin
        // with its own first action. A test of the opening has to build the Candidate itself.
        calls.clear();
        rig.owner().clear();
    }

    // Runs an input script until everything it fed has been delivered (the
    // rig's delivery takes one key or mouse event every second half-turn).
    void play(const std::string& script) {
        rig.play(script);
        rig.pump(96);
    }
    // Types into the focused entry, then Enter.
    void type(const std::string& text, bool enter) {
        // The text is put between quotes as it is, without escaping, so it should hold no quote of
        // its own. Empty text adds no line, which leaves type("", true) as a bare Enter.
        std::string script = text.empty() ? "" : "text \"" + text + "\"\n";
        if (enter) script += "key Enter\n";
        play(script);
    }

    void send(Message& m) {
        // Pumped before returning, so the lobby has handled the message while the objects it
        // refers to still exist.
        rig.owner().send(m, lobby->address());
        rig.pump();
    }
    // One Anext of a list, with a record of this test.
    template <class T>
    void sendRecord(int fid, const T& record) {
        // The message carries only a handle to this local copy. The copy may be released after
        // send because send has already delivered the message; without the pump in there the
        // handle would outlive its record.
        T copy = record;
        Anext m(fid, recordHandle(&copy));
        send(m);
        releaseRecord(&copy);
    }
    // The end of a list takes two messages: an Anext with handle 0 in place of a record, then the
    // Aclose for the same fid.
    void endList(int fid) {
        Anext last(fid, 0);
        send(last);
        Aclose close(fid, 1);
        send(close);
    }
    // The room's list, then what the game offers for each parameter, as the service would send
    // them.
    void loadParameters(const std::vector<std::pair<const char*, const char*>>& rows,
                        const std::vector<std::vector<const char*>>& offered) {
        // The rows use fid 9 and must be ended before the offered values begin. An offered record
        // has an empty name, so only the position of its list ties it to a parameter: the first
        // list belongs to the first row, and offered should have one list per row.
        for (auto& [name, value] : rows) {
            parameter p{};
            std::strcpy(p.name, name);
            std::strcpy(p.value, value);
            p.proposal = kId;
            sendRecord(9, p);
        }
        endList(9);
        for (const auto& values : offered) {
            for (const char* v : values) {
                parameter p{};
                std::strcpy(p.value, v);
                sendRecord(Candidate::kOfferedFid, p);
            }
            endList(Candidate::kOfferedFid);
        }
    }
    // Adds one row on fid 7 and leaves the list open, so several users can follow each other; a
    // test that needs the end calls endList(7).
    void addUser(const char* nick, char status = 'L') {
        user u{};
        std::strcpy(u.nickname, nick);
        u.status = status;
        sendRecord(7, u);
    }

    // The API's trace log goes to a file of this test, read back by traceText.
    void captureTrace() {
        tracePath_ = ::testing::TempDir() + "lobby_trace_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        // Closing a stream that is not open sets its fail bit, so clear comes before the new open.
        // The test's name in the path keeps tests from reading each other's trace, and trunc
        // removes that of an earlier run.
        traceLog.close();
        traceLog.clear();
        traceLog.open(tracePath_, std::ios::trunc);
    }
    std::string traceText() const {
        // The file is read through a second stream, which cannot see text still held in traceLog's
        // buffer.
        traceLog.flush();
        std::ifstream in(tracePath_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // One row on fid 8, always of type P and for the lobby's own proposal; like addUser it does
    // not end the list.
    void addOffer(const char* nick, char status, char online) {
        offer o{};
        o.proposal = kId;
        std::strcpy(o.player, nick);
        o.type = 'P';
        o.status = status;
        o.online = online;
        sendRecord(8, o);
    }

    // Finds a widget by its name and gives null when there is none, so callers that use the result
    // at once rely on the name being right.
    ScrollBox* box(const char* name) const {
        for (ScrollBox* b : lobby->scrollBoxes)
            if (std::strcmp(b->name, name) == 0) return b;
        return nullptr;
    }
    ListBox* list(const char* name) const {
        for (ListBox* b : lobby->listBoxes)
            if (std::strcmp(b->name, name) == 0) return b;
        return nullptr;
    }
    // Relies on the first entry of the lobby being the chat line; the cast does not check it.
    Field* chatLine() const { return static_cast<Field*>(lobby->entries.at(0)->widget); }
    // The room as "NICK Status Mark" lines.
    std::vector<std::string> room() const {
        std::vector<std::string> out;
        // Three parallel boxes make up the table: row i of each belongs to the same user. The
        // count comes from the names, so the other two must have at least as many rows.
        ScrollBox *n = box("playersb"), *s = box("statussb"), *l = box("linesb");
        for (int i = 0; i < n->GetCount(); ++i)
            out.push_back(std::string(n->GetField(i)) + " " + s->GetField(i) + " " +
                          l->GetField(i));
        return out;
    }
    std::vector<std::string> buttonNames() const {
        std::vector<std::string> out;
        for (Button* b : lobby->buttons)
            out.emplace_back(b->name);
        return out;
    }
    // The owner's Mdisperror messages, printed.
    int errors() const { return rig.owner().count(Mdisperror::Kind); }
    std::string lastError() const { return rig.owner().last(Mdisperror::Kind); }

    // Mutable so that const helpers such as errors can go through it. Declared before lobby, so
    // that it is destroyed after the screen that uses it.
    mutable ScreenRig rig;
    std::unique_ptr<Candidate> lobby;
    std::string tracePath_;
};

} // namespace lobbytest
