/*
 * Turns manifest text into pictures, a palette and a listing in a BuildResult, then writes them as
 * files. run sets a default palette, sends each line through runText and line, and checks black
 * and white last; an include re-enters runText with the included file's folder. Finished pictures
 * pass through add, which checks the name and picks the output. State carries over between lines,
 * so labels must precede buttons and pictures, and cursors must precede the cursor lines using its
 * art. On the way out, errors gain line numbers and include names.
 */
#include "Builder.h"

#include "ButtonArt.h"
#include "GlyphFont.h"

#include <cctype>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Splits on blanks; a double-quoted word may hold blanks.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        // A '#' starts a comment only where a word would begin, so "a#b" stays one word and a
        // quoted "#1" is kept.
        if (i >= line.size() || line[i] == '#') break;
        std::string w;
        if (line[i] == '"') {
            // A missing closing quote takes in the rest of the line.
            for (++i; i < line.size() && line[i] != '"'; ++i)
                w += line[i];
            ++i;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                w += line[i++];
        }
        // An empty quoted word is kept too, so a button with the label "" still has its full
        // number of words.
        out.push_back(w);
    }
    return out;
}

// Takes plain digits only, so a sign or an empty word fails. v is also written when the value is
// out of range, so use it only after a true result.
bool number(const std::string& s, int lo, int hi, int& v) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = std::stoi(s);
    return v >= lo && v <= hi;
}

// Red sits in the low byte, then green, then blue: rgb(1, 2, 3) is 0x030201.
std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

std::string path(const std::string& dir, const std::string& file) {
    if (!file.empty() && file[0] == '/') return file;
    return dir.empty() ? file : dir + "/" + file;
}

// Unlisted entries: a colour cube and a grey ramp, never pure black or white.
void defaultPalette(std::uint32_t* p) {
    const int levels[6] = {0, 13, 25, 38, 51, 63};
    // This grey remains at 0 to 15 and 249 to 255, which the cube and the ramp below do not cover.
    for (int i = 0; i < 256; ++i)
        p[i] = rgb(32, 32, 32);
    // The cube fills 16 to 231. For r 1, g 2, b 3 the index is 16 + 36 + 12 + 3 = 67, with levels
    // 13, 25 and 38.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p[16 + 36 * r + 6 * g + b] = rgb(levels[r], levels[g], levels[b]);
    // The first and last cube corners would be pure black and pure white, which run refuses
    // anywhere but at 0 and 255, so both are moved by one step.
    p[16] = rgb(1, 1, 1);
    p[231] = rgb(62, 62, 62);
    // Runs from 4 at entry 232 through 32 at 240 to 60 at 248.
    for (int i = 232; i <= 248; ++i) {
        int v = 4 + (i - 232) * 56 / 16;
        p[i] = rgb(v, v, v);
    }
}

} // namespace

Builder::Builder(std::string manifestDir, std::string fontDir)
    : manifestDir_(std::move(manifestDir)), fontDir_(std::move(fontDir)) {}

// Defined here, where GlyphFont.h is included, because destroying the unique_ptr members needs the
// complete GlyphFont type.
Builder::~Builder() = default;

bool Builder::runText(const std::string& text, const std::string& dir, int depth, BuildResult& out,
                      std::string& error) {
    std::istringstream in(text);
    std::string l;
    int n = 0;
    while (std::getline(in, l)) {
        ++n;
        std::vector<std::string> w = words(l);
        if (w.empty()) continue;
        if (!line(w, dir, depth, out, error)) {
            error = "line " + std::to_string(n) + ": " + error;
            return false;
        }
    }
    // A picture block has to end in the text that opened it; an included manifest cannot leave one
    // open for its includer.
    if (picture_) {
        error = "picture " + pictureName_ + " has no end";
        return false;
    }
    return true;
}

// The checks run after the last line, so colour and ramp lines may pass through forbidden values
// as long as the final palette is right. Names stay registered in the Builder, so a second run on
// the same object refuses pictures already made.
bool Builder::run(const std::string& text, BuildResult& out, std::string& error) {
    defaultPalette(out.palette);
    if (!runText(text, manifestDir_, 0, out, error)) return false;
    // The toolkit finds black and white by value; one entry each, at 0 and 255.
    for (int i = 0; i < 256; ++i) {
        bool black = out.palette[i] == 0, white = out.palette[i] == rgb(63, 63, 63);
        if ((black && i != 0) || (white && i != 255)) {
            error = "palette entry " + std::to_string(i) + " is pure black or white";
            return false;
        }
    }
    // The default palette has grey at both ends, so the manifest itself must set 0 to black and
    // 255 to white.
    if (out.palette[0] != 0 || out.palette[255] != rgb(63, 63, 63)) {
        error = "palette entries 0 and 255 must be black and white";
        return false;
    }
    return true;
}

// Names are unique across the resource file and the single images together. The name is registered
// only after the flag has been accepted, so a failed call leaves neither a name nor a record
// behind.
bool Builder::add(BuildResult& out, const std::string& name, const std::string& flag,
                  const Canvas& picture, std::string& error) {
    if (name.empty() || name.size() > 8) {
        error = "picture name '" + name + "' must have 1 to 8 characters";
        return false;
    }
    if (names_.count(name) != 0) {
        error = "picture " + name + " made twice";
        return false;
    }
    // "once" and "img" give the same code; they differ only in the list that receives the record.
    std::uint8_t code;
    if (flag == "file")
        code = kFlagFromFile;
    else if (flag == "keep")
        code = kFlagKeep;
    else if (flag == "once" || flag == "img")
        code = kFlagOnce;
    else {
        error = "unknown flag " + flag;
        return false;
    }
    names_[name] = true;
    PictureRecord r = makeRecord(name, code, picture);
    (flag == "img" ? out.singles : out.records).push_back(r);
    out.listing.push_back(name + " " + flag + " " + std::to_string(picture.width) + " " +
                          std::to_string(picture.height));
    return true;
}

// An empty name means that the reader is outside a block, where lines are skipped. A block is
// stored at its "end" line, and a later one of the same name replaces it.
bool Builder::loadArt(const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    std::string l, name;
    std::vector<std::string> rows;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.rfind("art ", 0) == 0) {
            name = l.substr(4);
            rows.clear();
        } else if (l == "end" && !name.empty()) {
            // The longest row sets the width. Shorter rows keep 0 on their right, the value also
            // given to characters other than 'X' (1) and 'o' (2), so rows need no padding.
            size_t w = 0;
            for (auto& r : rows)
                w = std::max(w, r.size());
            Canvas c(static_cast<int>(w), static_cast<int>(rows.size()), 0);
            for (size_t y = 0; y < rows.size(); ++y)
                for (size_t x = 0; x < rows[y].size(); ++x)
                    c.set(static_cast<int>(x), static_cast<int>(y),
                          rows[y][x] == 'X' ? 1 : (rows[y][x] == 'o' ? 2 : 0));
            arts_[name] = c;
            name.clear();
        } else if (!name.empty()) {
            rows.push_back(l);
        }
    }
    return true;
}

// Only opens the block: the name and flag are kept until "end", when add checks them. A bad name
// is therefore reported at the end line.
bool Builder::startPicture(const std::vector<std::string>& w, std::string& error) {
    int width, height, colour;
    if (w.size() != 6 || !number(w[3], 1, 800, width) || !number(w[4], 1, 600, height) ||
        !number(w[5], 0, 255, colour)) {
        error = "picture needs NAME FLAG W H COLOUR";
        return false;
    }
    if (labelFont_.empty()) {
        error = "picture before labels";
        return false;
    }
    // Both fonts are loaded at the first picture and reused by later ones.
    if (!pictureLabel_) {
        pictureLabel_ = std::make_unique<GlyphFont>(labelFont_, 13);
        pictureBig_ = std::make_unique<GlyphFont>(bigFont_, 15);
    }
    if (!pictureLabel_->ok() || !pictureBig_->ok()) {
        error = !pictureLabel_->ok() ? pictureLabel_->error() : pictureBig_->error();
        return false;
    }
    picture_ = std::make_unique<PictureArt>(width, height, static_cast<std::uint8_t>(colour));
    pictureName_ = w[1];
    pictureFlag_ = w[2];
    return true;
}

// Expects at least one word, which runText ensures by skipping blank lines. While a picture is
// open, each line but "end" goes to it, so other manifest commands have no effect inside a block.
bool Builder::line(const std::vector<std::string>& w, const std::string& dir, int depth,
                   BuildResult& out, std::string& error) {
    const std::string& op = w[0];
    if (picture_) {
        if (op != "end") return picture_->command(w, *pictureLabel_, *pictureBig_, error);
        // Moving the picture out closes the block before add runs, so it is closed even when add
        // fails.
        std::unique_ptr<PictureArt> done = std::move(picture_);
        return add(out, pictureName_, pictureFlag_, done->canvas(), error);
    }
    if (op == "picture") return startPicture(w, error);
    if (op == "include") {
        if (w.size() != 2) {
            error = "include needs FILE";
            return false;
        }
        // Deep nesting can only be a file that includes itself.
        if (depth >= 8) {
            error = "include nested too deeply";
            return false;
        }
        std::string file = path(dir, w[1]);
        std::ifstream in(file);
        if (!in) {
            error = "cannot read " + w[1];
            return false;
        }
        std::stringstream text;
        text << in.rdbuf();
        // Names inside the included text resolve against its own folder: "art/x.txt" gives "art",
        // and a bare file name gives ".".
        std::string sub =
            file.find('/') == std::string::npos ? "." : file.substr(0, file.rfind('/'));
        if (!runText(text.str(), sub, depth + 1, out, error)) {
            error = w[1] + ": " + error;
            return false;
        }
        return true;
    }
    int v[8];
    // Reads count words, starting at word from, into v[0] onwards. v has eight places and the
    // largest use below takes six.
    auto nums = [&](size_t from, size_t count, int lo, int hi) {
        if (w.size() < from + count) return false;
        for (size_t i = 0; i < count; ++i)
            if (!number(w[from + i], lo, hi, v[i])) return false;
        return true;
    };
    if (op == "colour") {
        int index;
        if (w.size() != 5 || !number(w[1], 0, 255, index) || !nums(2, 3, 0, 63)) {
            error = "colour needs INDEX R G B";
            return false;
        }
        out.palette[index] = rgb(v[0], v[1], v[2]);
        return true;
    }
    if (op == "ramp") {
        int first, last;
        if (w.size() != 9 || !number(w[1], 0, 255, first) || !number(w[2], 0, 255, last) ||
            last < first || !nums(3, 6, 0, 63)) {
            error = "ramp needs FIRST LAST R G B R G B";
            return false;
        }
        for (int i = first; i <= last; ++i) {
            // t is the position in thousandths. From 10 to 14 with red going from 0 to 60, entry
            // 11 has t = 250 and red 15, and entry 14 has t = 1000 and exactly 60. A ramp of one
            // entry takes the first colour, which also avoids a division by zero.
            int t = last == first ? 0 : (i - first) * 1000 / (last - first);
            out.palette[i] = rgb(v[0] + (v[3] - v[0]) * t / 1000, v[1] + (v[4] - v[1]) * t / 1000,
                                 v[2] + (v[5] - v[2]) * t / 1000);
        }
        return true;
    }
    if (op == "font") {
        int inkIndex, paper, px = 13;
        if (w.size() < 6 || !number(w[4], 0, 255, inkIndex) || !number(w[5], 0, 255, paper) ||
            (w.size() > 6 && !number(w[6], 4, 64, px))) {
            error = "font needs NAME FLAG FILE INK PAPER [PX]";
            return false;
        }
        GlyphFont font(path(fontDir_, w[3]), px);
        if (!font.ok()) {
            error = font.error();
            return false;
        }
        // The space is required because it stands in for the codes that have no glyph.
        if (!font.has(' ')) {
            error = "font " + w[3] + " has no space";
            return false;
        }
        // Codes without a picture of their own show as a blank, so the client
        // never looks for a missing picture.
        for (unsigned code = 0; code < 127; ++code) {
            Canvas cell = font.has(code) && code >= 32
                              ? font.cell(code, static_cast<std::uint8_t>(inkIndex),
                                          static_cast<std::uint8_t>(paper))
                              : font.cell(' ', static_cast<std::uint8_t>(inkIndex),
                                          static_cast<std::uint8_t>(paper));
            // The code is part of the name, which add limits to eight characters. With codes up to
            // 126 that leaves five for the font name: "FONT1" ends at "FONT1126".
            if (!add(out, w[1] + std::to_string(code), w[2], cell, error)) return false;
        }
        return true;
    }
    if (op == "cursors") {
        if (w.size() != 2) {
            error = "cursors needs FILE";
            return false;
        }
        return loadArt(path(dir, w[1]), error);
    }
    if (op == "cursor") {
        if (w.size() != 5 || arts_.count(w[1]) == 0) {
            error = "cursor needs a known ART, FLAG, ANDNAME and ORNAME or -";
            return false;
        }
        const Canvas& art = arts_[w[1]];
        Canvas andImage(art.width, art.height, 255), orImage(art.width, art.height, 0);
        // Art value 0 becomes AND 255 and OR 0, which leaves the screen as it is; 1 becomes AND 0
        // and OR 0, giving black; 2 becomes AND 0 and OR 255, giving white.
        for (size_t i = 0; i < art.pixels.size(); ++i) {
            if (art.pixels[i] != 0) andImage.pixels[i] = 0;
            if (art.pixels[i] == 2) orImage.pixels[i] = 255;
        }
        if (!add(out, w[3], w[2], andImage, error)) return false;
        // With "-" no OR picture is made, which suits art without 'o' pixels, whose OR picture
        // would be all zero.
        return w[4] == "-" || add(out, w[4], w[2], orImage, error);
    }
    if (op == "textcursor") {
        if (w.size() != 5 || !nums(3, 2, 1, 64)) {
            error = "textcursor needs NAME FLAG W H";
            return false;
        }
        // Combined by XOR, 255 turns a 255 pixel into 0, and drawing it a second time brings the
        // old pixel back.
        return add(out, w[1], w[2], Canvas(v[0], v[1], 255), error);
    }
    if (op == "labels") {
        if (w.size() != 3) {
            error = "labels needs FILE BIGFILE";
            return false;
        }
        // Only the paths are stored. An unreadable font is therefore reported at the button or
        // picture line that first loads it.
        labelFont_ = path(fontDir_, w[1]);
        bigFont_ = path(fontDir_, w[2]);
        return true;
    }
    if (op == "button") {
        if (w.size() != 9 || !nums(2, 2, 1, 640)) {
            error = "button needs STYLE W H \"LABEL\" UP DOWN GREY FLAG";
            return false;
        }
        if (labelFont_.empty()) {
            error = "button before labels";
            return false;
        }
        GlyphFont label(labelFont_, 13), big(bigFont_, 15);
        if (!label.ok() || !big.ok()) {
            error = !label.ok() ? label.error() : big.error();
            return false;
        }
        ButtonFonts fonts{&label, &big};
        // States 0, 1 and 2 take their names from the UP, DOWN and GREY words.
        for (int state = 0; state < 3; ++state) {
            const std::string& name = w[5 + state];
            bool again = false; // one picture may serve two states
            // With the names A, B, A the grey state is skipped and shares the up picture; drawing
            // it again would make add refuse A as made twice. The earliest state with a name
            // decides its look.
            for (int s = 0; s < state; ++s)
                again |= w[5 + s] == name;
            if (again) continue;
            Canvas c;
            if (!drawButton(c, w[1], v[0], v[1], w[4], state, fonts)) {
                error = "unknown button style " + w[1];
                return false;
            }
            if (!add(out, name, w[8], c, error)) return false;
        }
        return true;
    }
    error = "unknown command " + op;
    return false;
}

// Records are joined in the order they were added. Writing stops at the first failure, and files
// written before it stay in the folder.
bool Builder::write(const BuildResult& r, const std::string& outDir, std::string& error) {
    std::vector<std::uint8_t> res;
    for (const PictureRecord& rec : r.records) {
        std::vector<std::uint8_t> bytes = recordBytes(rec);
        res.insert(res.end(), bytes.begin(), bytes.end());
    }
    if (!writeFile(outDir + "/parlomex.res", res)) {
        error = "cannot write " + outDir + "/parlomex.res";
        return false;
    }
    if (!writeFile(outDir + "/parlomex.pal", paletteBytes(r.palette))) {
        error = "cannot write the palette";
        return false;
    }
    for (const PictureRecord& rec : r.singles)
        if (!writeFile(outDir + "/" + rec.name + ".img", singleImageBytes(rec))) {
            error = "cannot write " + rec.name + ".img";
            return false;
        }
    // The listing covers resource records and single images alike, in the order add accepted them.
    std::string listing;
    for (const std::string& l : r.listing)
        listing += l + "\n";
    if (!writeFile(outDir + "/parlomex.lst",
                   std::vector<std::uint8_t>(listing.begin(), listing.end()))) {
        error = "cannot write the listing";
        return false;
    }
    return true;
}
