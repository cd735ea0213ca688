#pragma once
// The look of the toolkit's buttons: bevelled tiles with their label, arrow
// buttons, radio buttons, check boxes, lamps and the slider knob, each in the
// up (0), down (1) and grey (2) state.

#include "Canvas.h"

#include <string>

class GlyphFont;

// Palette indices the art uses (the manifest's palette gives their colours).
namespace ink {
inline constexpr std::uint8_t Black = 0, Shadow = 1, GreyText = 2, GreyFace = 3, Light = 4,
                              Navy = 5, Blue = 6, Face = 7, Pressed = 8, Yellow = 9,
                              PaleYellow = 10, Ochre = 11, Red = 12, Green = 13, White = 255;
}

struct ButtonFonts {
    const GlyphFont* label; // push buttons
    const GlyphFont* big;   // icon tiles
};

// Styles: push, icon, logo, up, down, left, right, up2, down2, radio, check,
// lamp, knob. False for an unknown style.
bool drawButton(Canvas& out, const std::string& style, int width, int height,
                const std::string& label, int state, const ButtonFonts& fonts);
