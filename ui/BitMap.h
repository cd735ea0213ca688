#pragma once
// One named picture of the image resource file, drawn through a Frame.
// Load modes: 0 expanded at construction; 1 kept packed and expanded at the
// first drawing (then mode 0); 2 kept packed and expanded for every drawing.

#include "ui/Geometry.h"
#include "ui/ToolkitMemory.h"

#include <cstdint>

class Frame;

class BitMap : public ToolkitObject {
public:
    // Loads the picture; test `error` afterwards. A colour other than 255 is
    // ORed into every pixel whenever the image is expanded.
    explicit BitMap(const char* name, std::int32_t colour = 255, std::uint8_t mode = 0);
    // An empty picture of 0 x 0 that draws nothing.
    BitMap();
    ~BitMap();
    BitMap(const BitMap&) = delete;
    BitMap& operator=(const BitMap&) = delete;

    // Draws with the top-left corner at `at` (Frame coordinates); 1 or 0.
    int PutImage(Frame* frame, Point at, std::int16_t action = 3);
    // A new image buffer of (at, size) captured through the Frame, or null.
    std::uint8_t* GetImage(Frame* frame, Point at);
    // Fills (at, size) black (colour 0) or white (other values).
    int FillBox(Frame* frame, Point at, int colour);
    // Releases the pictures; a later drawing fails.
    void Unload();
    ::Size Size() const { return size; }

    std::uint8_t* image = nullptr;  // expanded image, or emptyImage
    std::uint8_t* packed = nullptr; // modes 1 and 2
    std::int32_t isize = 0;
    std::int32_t csize = 0;
    ::Size size;
    std::uint8_t mode = 0;
    std::int32_t colour = 255;
    const char* error = nullptr;
};

// The shared picture of zero width and the BitMap that holds it.
extern std::uint8_t emptyImage[6];
BitMap* emptyBitMap();

// Loads a picture (colour 255, mode 0); a failure is fatal: trace line
// "new_BitMap failed: <name>", fatal text "Cannot load BitMap: <name>".
BitMap* new_BitMap(const char* name);
