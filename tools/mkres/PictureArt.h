#pragma once
// Screen pictures drawn from a manifest block: the backgrounds and dialog
// frames of the client's screens, with their labels beside the places where
// the screens put their widgets.
//
//   picture NAME FLAG W H COLOUR       starts a W x H picture filled with COLOUR
//     origin X Y                       later coordinates are screen points, the
//                                      picture's top-left corner lying at (X, Y)
//     box X Y W H COLOUR               a filled rectangle
//     frame X Y W H COLOUR             a one-pixel outline
//     raised X Y W H                   a bevelled panel
//     sunk X Y W H                     a sunken white well (where a field or list sits)
//     text X Y FONT COLOUR "TEXT"      FONT: label (7x13 bold) or big (9x15 bold)
//     centre X Y W FONT COLOUR "TEXT"  the text centred in the W pixels from X
//   end

#include "Canvas.h"

#include <string>
#include <vector>

class GlyphFont;

class PictureArt {
public:
    PictureArt(int width, int height, std::uint8_t colour) : canvas_(width, height, colour) {}

    // One drawing command, split into words; false with the reason.
    bool command(const std::vector<std::string>& words, const GlyphFont& label,
                 const GlyphFont& big, std::string& error);
    const Canvas& canvas() const { return canvas_; }

private:
    Canvas canvas_;
    int originX_ = 0;
    int originY_ = 0;
};
