#pragma once
// The launch of an agreed game: the configured command template is split into
// tokens at blanks, each token is expanded, and the results become the game's
// argument vector, laid out in one fixed area. The vector goes to the launcher
// as it is; nothing is ever handed to a shell.

#include <cstdint>

inline constexpr int kGameArgumentArea = 144; // bytes of all arguments with their NULs
inline constexpr int kMaxGameArguments = 64;  // entries before the terminating null

// The token with %A replaced by the parameter text (usedA := 1), %P by the
// serial port, %S by the link speed, %% by one percent sign and %x by x; a
// percent sign ending the token stays. The text lives in the expander's own
// buffer until its next call.
const char* expandGameArgument(const char* token, const char* parameters, int& usedA);

struct GameArguments {
    char area[kGameArgumentArea] = {};
    const char* argv[kMaxGameArguments + 1] = {};
    int count = 0; // entries before the null one
    int used = 0;  // bytes of the area taken
};

// The argument vector of a template: its expanded tokens, and the parameter
// text as one last argument when no token used %A. False, with `out` unusable,
// when the template has no program, the arguments need more than the area or
// the vector more than its entries.
bool buildGameArguments(const char* commandTemplate, const char* parameters, GameArguments& out);

// Runs the game in `directory` through the launcher: -1 when refused before it
// runs, else the launcher's result. After a run (also a failed one) the video
// mode, the palette and the mouse are set up again. A game that the launcher
// did not get as far as running gives the line back (giveBackGameLine).
int launchGame(const char* directory, const char* commandTemplate, const char* parameters,
               char mode);

// For a game of play mode 'N' that is not run at all: the service holds the
// line for the game until the line comes back, so it is handed back at once,
// as the launcher does after a game.
void giveBackGameLine(char mode);
