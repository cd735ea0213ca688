#pragma once
// The one 256-colour graphics screen: palette, black and white indices, and a
// mouse cursor the toolkit draws itself over a saved copy of the screen.
// Coordinates handed to its operations are relative to the origin of `full`;
// a colour argument of 0 selects `black`, any other value `white`.

#include "ui/Geometry.h"
#include "ui/ToolkitMemory.h"

#include <cstdint>

class BitMap;

inline constexpr std::int8_t kCursorPointer = 0;
inline constexpr std::int8_t kCursorWait = 1;
inline constexpr std::int8_t kCursorHand = 2;
inline constexpr std::int8_t kCursorNone = 3;

class Display : public ToolkitObject {
public:
    // Sets the mode, loads "<palette>.pal" and blanks the screen; test `error`
    // afterwards (null = ready). The wait cursor has no OR image.
    Display(std::int16_t mode, const char* paletteName, Rect full, BitMap* pointerAnd,
            BitMap* pointerOr, BitMap* wait, BitMap* handAnd, BitMap* handOr);
    // Back to the default video mode; does not hide the cursor.
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    int SetMode();
    // Black palette, the whole screen black, then the real palette.
    int Blank();
    // Clips to `full` and r (moved by full's origin); returns the previous argument.
    Rect SetClip(Rect r);
    // Puts the image with its corner at at's origin; at's size serves the cursor test.
    int PutImage(Rect at, const std::uint8_t* image, std::int16_t action);
    // A new toolkitAlloc image buffer of r (the caller releases it), or null.
    std::uint8_t* GetImage(Rect r);
    int Box(Rect r, int colour);
    int PutBox(Rect r, int colour);
    // 0 pointer, 1 wait, 2 hand, 3 none; the previous kind.
    std::int8_t SetCursor(std::int8_t kind);
    // Clamped to `full`; always 1.
    int MoveCursor(Point p);

    ::Size screenSize;
    Rect full;
    Rect clip;
    std::int32_t bitsPerPixel = 0;
    std::int32_t numColours = 0;
    std::int32_t black = -1;
    std::int32_t white = -1;
    std::uint32_t* palette = nullptr;
    std::int16_t mode = -1;
    BitMap* cursorImages[3][2] = {};
    Rect cursorRect;
    std::uint8_t* saveUnder = nullptr;
    std::int8_t cursorKind = kCursorNone;
    const char* error = nullptr;

private:
    void failed(const char* text);
    std::uint8_t colourIndex(int colour) const;
};

// 1 when the graphics status is OK or clipped.
int graphicsStatusOk();
