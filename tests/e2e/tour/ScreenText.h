#pragma once
// Reads texts off a screenshot: the glyph shapes of the client's fonts, from an
// installation's resource file, matched against the pixels wherever a text may
// stand, whatever its colour and background. A text is on the screen when
// every one of its glyphs' inked pixels is of one colour at its place, and none
// of the glyphs' uninked pixels is.

#include "platform/video/Png.h"

#include <string>
#include <vector>

class ScreenText {
public:
    // The fonts' glyphs ("<font><code>" pictures) from the resource file.
    bool load(const std::string& resourceFile, const std::vector<std::string>& fonts,
              std::string& error);
    // Whether the picture shows the text in one of the fonts.
    bool shows(const platform::IndexedImage& picture, const std::string& text) const;
    // The texts of `wanted` the picture does not show.
    std::vector<std::string> missing(const platform::IndexedImage& picture,
                                     const std::vector<std::string>& wanted) const;

private:
    struct Glyph {
        int width = 0;
        int height = 0;
        std::vector<bool> ink; // width * height
    };
    using Font = std::vector<Glyph>; // by character code 0-127

    bool showsIn(const Font& font, const platform::IndexedImage& picture,
                 const std::string& text) const;
    bool fitsAt(const Font& font, const platform::IndexedImage& picture, const std::string& text,
                int x, int y) const;

    std::vector<Font> fonts_;
};
