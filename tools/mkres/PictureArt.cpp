/*
 * Turns the words of one manifest line into drawing on a canvas. PictureArt::command reads the
 * operation from the first word, checks the word count, numbers and colour, and only then draws,
 * so a rejected command sets error and leaves picture and origin as they were. The origin lasts
 * from one command to the next and is subtracted from screen coordinates, so a new one affects
 * just what follows it. Later shapes cover earlier ones.
 */
#include "PictureArt.h"

#include "ButtonArt.h"
#include "GlyphFont.h"

#include <cctype>

namespace {

bool integer(const std::string& s, int& v) {
    // Six characters at most keep std::stoi within the range of int: the extremes are 999999 and
    // -99999.
    if (s.empty() || s.size() > 6) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = std::stoi(s);
    return true;
}

// Words [from, from+count) as integers.
bool integers(const std::vector<std::string>& w, size_t from, size_t count, int* out) {
    if (w.size() < from + count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!integer(w[from + i], out[i])) return false;
    return true;
}

bool colour(const std::string& s, std::uint8_t& out) {
    int v;
    if (!integer(s, v) || v < 0 || v > 255) return false;
    out = static_cast<std::uint8_t>(v);
    return true;
}

} // namespace

bool PictureArt::command(const std::vector<std::string>& w, const GlyphFont& label,
                         const GlyphFont& big, std::string& error) {
    // The caller must pass at least one word.
    const std::string& op = w[0];
    int v[4];
    std::uint8_t c;
    auto rect = [&](size_t words) { return w.size() == words && integers(w, 1, 4, v); };
    if (op == "origin") {
        if (w.size() != 3 || !integers(w, 1, 2, v)) {
            error = "origin needs X Y";
            return false;
        }
        // A new origin replaces the old one; the two do not add up.
        originX_ = v[0];
        originY_ = v[1];
        return true;
    }
    if (op == "box" || op == "frame") {
        if (!rect(6) || !colour(w[5], c)) {
            error = op + " needs X Y W H COLOUR";
            return false;
        }
        // With origin 100 50, a box at 120 60 starts at pixel (20, 10).
        if (op == "box")
            canvas_.fill(v[0] - originX_, v[1] - originY_, v[2], v[3], c);
        else
            canvas_.frame(v[0] - originX_, v[1] - originY_, v[2], v[3], c);
        return true;
    }
    if (op == "raised" || op == "sunk") {
        if (!rect(5)) {
            error = op + " needs X Y W H";
            return false;
        }
        int x = v[0] - originX_, y = v[1] - originY_, wd = v[2], ht = v[3];
        bool raised = op == "raised";
        canvas_.fill(x, y, wd, ht, raised ? ink::Face : ink::White);
        std::uint8_t topLeft = raised ? ink::Light : ink::Shadow;
        std::uint8_t bottomRight = raised ? ink::Shadow : ink::Light;
        // The bevel lies outside the given rectangle: for x 10 and width 20 it occupies columns 9
        // and 30, so a panel needs one spare pixel on each side.
        canvas_.fill(x - 1, y - 1, wd + 2, 1, topLeft);
        canvas_.fill(x - 1, y - 1, 1, ht + 2, topLeft);
        canvas_.fill(x - 1, y + ht, wd + 2, 1, bottomRight);
        canvas_.fill(x + wd, y - 1, 1, ht + 2, bottomRight);
        return true;
    }
    if (op == "text" || op == "centre") {
        bool centred = op == "centre";
        // n is the count of leading numbers; font, colour and text follow at n + 1, n + 2 and n +
        // 3, which makes n + 4 words with the operation.
        size_t n = centred ? 3 : 2;
        if (w.size() != n + 4 || !integers(w, 1, n, v) ||
            (w[n + 1] != "label" && w[n + 1] != "big") || !colour(w[n + 2], c)) {
            error = centred ? "centre needs X Y W FONT COLOUR \"TEXT\""
                            : "text needs X Y FONT COLOUR \"TEXT\"";
            return false;
        }
        const GlyphFont& font = w[n + 1] == "big" ? big : label;
        const std::string& text = w[n + 3];
        int x = v[0] - originX_;
        // A 42-pixel text in 100 pixels moves right by 29; a text wider than W starts left of X.
        if (centred) x += (v[2] - font.textWidth(text)) / 2;
        font.draw(canvas_, text, x, v[1] - originY_, c);
        return true;
    }
    error = "unknown picture command " + op;
    return false;
}
