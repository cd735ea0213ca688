/*
 * Paints a widget's picture for one style and one state into a fresh canvas of palette indices.
 * drawButton picks the painter by style name: push, icon, logo and knob start from the bevelled
 * tile, the arrows reach it through arrow, and radio, check and lamp lay down their own
 * background. Labels are split at '|' by lines and drawn with the fonts the caller supplies. On a
 * pressed tile, text and arrows move one pixel right and down. Painting runs from back to front,
 * because later pixels replace earlier ones.
 */
#include "ButtonArt.h"

#include "GlyphFont.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace {

using namespace ink;

// A raised (state 0) or sunk (state 1) tile with a black edge; flat when grey.
void tile(Canvas& c, int state, std::uint8_t face) {
    int w = c.width, h = c.height;
    c.fill(0, 0, w, h, state == 2 ? GreyFace : face);
    c.frame(0, 0, w, h, state == 2 ? GreyText : Black);
    // Below 4 pixels either way there is no room inside the edge for two separate bevel lines.
    if (state == 2 || w < 4 || h < 4) return;
    std::uint8_t topLeft = state == 0 ? Light : Shadow;
    std::uint8_t bottomRight = state == 0 ? Shadow : Light;
    c.fill(1, 1, w - 2, 1, topLeft);
    c.fill(1, 1, 1, h - 2, topLeft);
    // The bottom and right strips come last, so they own the shared corners (1, h - 2) and (w - 2,
    // 1).
    c.fill(1, h - 2, w - 2, 1, bottomRight);
    c.fill(w - 2, 1, 1, h - 2, bottomRight);
}

// An empty label gives no lines and a trailing '|' adds none, but an empty part in between stays
// as a blank line: "A||B" gives three.
std::vector<std::string> lines(const std::string& label) {
    std::vector<std::string> out;
    std::stringstream in(label);
    std::string line;
    while (std::getline(in, line, '|'))
        out.push_back(line);
    return out;
}

// Label lines ('|' separates them) centred in the area below `top`.
void centredText(Canvas& c, const GlyphFont& font, const std::string& label, int top, int state,
                 std::uint8_t colour) {
    std::vector<std::string> text = lines(label);
    int lineH = font.lineHeight();
    int total = lineH * static_cast<int>(text.size());
    // Half of the free height goes above the block: height 40, top 0 and two 13-pixel lines leave
    // 14, so y starts at 7, or at 8 when pressed.
    int y = top + (c.height - top - total) / 2 + (state == 1 ? 1 : 0);
    for (const std::string& line : text) {
        int x = (c.width - font.textWidth(line)) / 2 + (state == 1 ? 1 : 0);
        font.draw(c, line, x, y, colour);
        y += lineH;
    }
}

// Row i, counted from the tip, is 2i + 1 pixels across: size 5 gives 1, 3, 5, 7 and 9, with the
// tip two pixels from the centre. Pixels beyond the canvas are dropped by Canvas::set.
void triangle(Canvas& c, const std::string& dir, int cx, int cy, int size, std::uint8_t colour) {
    for (int i = 0; i < size; ++i) {
        int half = i;
        for (int k = -half; k <= half; ++k) {
            if (dir == "up") c.set(cx + k, cy - size / 2 + i, colour);
            if (dir == "down") c.set(cx + k, cy + size / 2 - i, colour);
            if (dir == "left") c.set(cx - size / 2 + i, cy + k, colour);
            if (dir == "right") c.set(cx + size / 2 - i, cy + k, colour);
        }
    }
}

void arrow(Canvas& c, const std::string& dir, bool twice, int state) {
    tile(c, state, state == 1 ? Ochre : Yellow);
    std::uint8_t colour = state == 2 ? GreyText : Black;
    int shift = state == 1 ? 1 : 0;
    int size = std::max(2, std::min(c.width, c.height) / 3);
    int cx = c.width / 2 + shift, cy = c.height / 2 + shift;
    if (twice) {
        // On an unpressed 24x24 button size is 8 and step is 5, which puts the two centres at rows
        // 9 and 15, three either side of the middle.
        int step = (size + 1) / 2 + 1;
        triangle(c, dir, cx, cy - step / 2 - 1, size, colour);
        triangle(c, dir, cx, cy + step / 2 + 1, size, colour);
    } else {
        triangle(c, dir, cx, cy, size, colour);
    }
}

void disc(Canvas& c, double cx, double cy, double r, std::uint8_t colour) {
    // Pixels are tested at their centres, hence the 0.5: a 13-pixel canvas has its middle at 6.5,
    // exactly the centre of pixel 6, so the disc comes out symmetric. A negative radius paints
    // nothing.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) c.set(x, y, colour);
}

void radio(Canvas& c, int state) {
    c.fill(0, 0, c.width, c.height, White);
    double cx = c.width / 2.0, cy = c.height / 2.0, r = std::min(c.width, c.height) / 2.0;
    disc(c, cx, cy, r, state == 2 ? GreyText : Black);
    // The smaller disc covers all but a ring 1.5 pixels wide of the first one, so it has to come
    // second.
    disc(c, cx, cy, r - 1.5, state == 2 ? GreyFace : PaleYellow);
    if (state == 1) disc(c, cx, cy, r / 2.2, Black);
}

void check(Canvas& c, int state) {
    c.fill(0, 0, c.width, c.height, state == 2 ? GreyFace : White);
    c.frame(0, 0, c.width, c.height, state == 2 ? GreyText : Black);
    if (state != 1) return;
    // Two diagonals, each doubled one pixel to the right, make the cross. At width 13 i runs from
    // 3 to 9.
    for (int i = 3; i < c.width - 3; ++i) {
        c.set(i, i, Black);
        c.set(i, c.height - 1 - i, Black);
        c.set(i + 1, i, Black);
        c.set(i + 1, c.height - 1 - i, Black);
    }
}

void lamp(Canvas& c, int state) {
    c.fill(0, 0, c.width, c.height, White);
    double cx = c.width / 2.0, cy = c.height / 2.0, r = std::min(c.width, c.height) / 2.0;
    disc(c, cx, cy, r, Black);
    // Every state but 0 gets the shadow colour.
    disc(c, cx, cy, r - 1, state == 0 ? Yellow : Shadow);
}

} // namespace

bool drawButton(Canvas& c, const std::string& style, int width, int height,
                const std::string& label, int state, const ButtonFonts& fonts) {
    // The canvas is replaced before the style is looked at, so an unknown style returns false and
    // leaves a white picture of the requested size.
    c = Canvas(width, height, White);
    std::uint8_t text = state == 2 ? GreyText : (state == 1 ? White : Black);
    if (style == "push") {
        tile(c, state, state == 1 ? Pressed : Face);
        centredText(c, *fonts.label, label, 0, state, text);
    } else if (style == "icon" || style == "logo") {
        tile(c, state, state == 1 ? Pressed : (style == "logo" ? PaleYellow : Face));
        std::vector<std::string> parts = lines(label);
        // The first part is the large symbol, the rest a small caption.
        const std::string symbol = parts.empty() ? "" : parts[0];
        std::string caption;
        for (size_t i = 1; i < parts.size(); ++i)
            caption += (i > 1 ? "|" : "") + parts[i];
        int captionH =
            fonts.label->lineHeight() * static_cast<int>(parts.size() > 1 ? parts.size() - 1 : 0);
        // Symbol and caption are centred as one block, then raised by 2. Height 48, one 13-pixel
        // caption line and a 15-pixel symbol give (48 - 13 - 15) / 2 - 2 = 8, and the caption area
        // starts at row 23.
        int symbolTop = (height - captionH - fonts.big->lineHeight()) / 2 - 2;
        int shift = state == 1 ? 1 : 0;
        std::uint8_t symbolColour = state == 2 ? GreyText : (style == "logo" ? Blue : Navy);
        if (state == 1) symbolColour = White;
        fonts.big->draw(c, symbol, (width - fonts.big->textWidth(symbol)) / 2 + shift,
                        symbolTop + shift, symbolColour);
        // The unshifted symbolTop is passed, because centredText adds the pressed shift itself.
        if (!caption.empty())
            centredText(c, *fonts.label, caption, symbolTop + fonts.big->lineHeight(), state, text);
    } else if (style == "up" || style == "down" || style == "left" || style == "right") {
        arrow(c, style, false, state);
    } else if (style == "up2" || style == "down2") {
        // Dropping the trailing 2 leaves the direction name that triangle compares against.
        arrow(c, style.substr(0, style.size() - 1), true, state);
    } else if (style == "radio") {
        radio(c, state);
    } else if (style == "check") {
        check(c, state);
    } else if (style == "lamp") {
        lamp(c, state);
    } else if (style == "knob") {
        tile(c, state, state == 1 ? Ochre : Yellow);
        c.fill(width / 2, 3, 1, height - 6, state == 2 ? GreyText : Black);
    } else {
        return false;
    }
    return true;
}
