#pragma once
// Runs a game program in its own directory and waits for it; in play mode 'N' the game gets the
// serial line: the communication stack is suspended around it and the port's line is handed to
// the game through a pseudo-terminal (PARLOMEX_GAME_LINE), then the stack resumes and the link
// filler goes out on the line.

// The game's exit status (0 or more; a game ended by a signal gives 128 plus the signal), or -1
// when it did not start or the directory could not be entered or left again, with the reason in
// apiErrorText. argv is null-terminated; argv[0] is the program, found in the game's directory.
int spawnGame(const char* directory, const char* const* argv, char mode);
// The same; `tried` is set when the launcher got into the game's directory and
// ran (or tried to run) the game: in mode 'N' it has then given the line back
// itself (resume, filler, pxGameLeave), whatever the result.
int spawnGame(const char* directory, const char* const* argv, char mode, bool& tried);

// For "X:..." the drive number (A = 1, B = 2, ...: the upper-cased letter minus 64), else -1.
int driveNumber(const char* path);

// 1024 bytes of 'W' straight onto the serial line, outside the data link, in four writes of 256;
// nothing when no line is held. 0.
int writeLinkFiller();

// The failure texts left in apiErrorText.
extern const char launchDirectoryFailed[]; // "directory or drive change failed"
extern const char launchNotFound[];        // "file or program not found"
extern const char launchTooLong[];         // "command line too long"
extern const char launchNoMemory[];        // "not enough memory"
extern const char launchSpawnFailed[];     // "program spawn failed"
