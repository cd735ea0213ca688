#pragma once
// The client API calls of the lobby and its parameter box, and the game
// launcher, reached through one table: the real calls by default, so a test
// can watch what goes out and answer in the service's place.

#include <cstdint>

struct LobbyApi {
    int (*fileOpen)(int type, int fid, const char* name, const char* filter);
    int (*fileRead)(int fid);
    int (*fileClose)(int fid);
    int (*create)(int code, const void* record);
    int (*update)(int code, const void* record);
    int (*remove)(int code, const void* record);
    int (*offer)(std::int32_t id);
    int (*retract)(std::int32_t id);
    int (*accept)(std::int32_t id, const char* nickname);
    int (*reject)(std::int32_t id, const char* nickname);
    int (*cancel)();
    int (*message)(const char* nickname, const char* text);
    int (*setParam)(const char* name, const char* value);
    int (*start)();
    int (*play)(char mode);
    // Runs the game and waits for it: its exit status, or -1. `tried` tells
    // whether it got as far as running the game (in mode 'N' it has then
    // given the line back).
    int (*spawn)(const char* directory, const char* const* argv, char mode, bool& tried);
    // What the launcher sends after a mode-'N' game: the link filler, then the game's leave.
    int (*filler)();
    int (*gameLeave)();
};

// The table the lobby calls through.
extern LobbyApi lobbyApi;
// The client API's own calls and the launcher.
LobbyApi realLobbyApi();
