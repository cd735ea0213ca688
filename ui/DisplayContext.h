#pragma once
// The display record every screen draws through, and the start-up and shut-down
// of the graphics side.

#include <cstdint>
#include <iosfwd>

class BitMap;
class Display;
class Font;
class Frame;

struct DisplayContext {
    // The first context made becomes `displayContext`.
    DisplayContext();
    // Releases nothing (frames, fonts and pictures live for the program).
    ~DisplayContext();
    DisplayContext(const DisplayContext&) = delete;
    DisplayContext& operator=(const DisplayContext&) = delete;

    Display* display = nullptr;
    Frame* fullFrame = nullptr;  // (0, 0, 640, 480)
    Frame* helpFrame = nullptr;  // (102, 120, 495, 270)
    Frame* aboutFrame = nullptr; // (190, 145, 320, 230)
    BitMap* textCursor = nullptr;
    Font* normalFont = nullptr;   // "norm", 255
    Font* highFont = nullptr;     // "high", 255
    Font* hotFont = nullptr;      // "norm", 249
    Font* passwordFont = nullptr; // codes 1-127 show "norm42"
    Font* iconFont = nullptr;     // "icon", 255
    Font* statusFont = nullptr;   // "stat", 255
};

extern DisplayContext* displayContext;

// Mouse, resource file "parlomex.res", cursors, the Display in the video mode
// (0x101 or 0x103) with palette "parlomex", the frames, the text cursor and the
// fonts. 0 when all is up; -1 at the first failure, whose text went to the
// standard error stream.
int StartDisplay(DisplayContext* context, std::int16_t videoMode = 0x101);
// Hides the cursor and deletes the Display (back to text mode).
void StopDisplay(DisplayContext* context);

// A 16-bit number in decimal.
void traceShort(std::ostream& stream, std::int16_t value);
