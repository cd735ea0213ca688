#pragma once
// Runs a resource manifest: builds the palette, the fonts' glyph pictures, the
// cursors and the button pictures, and writes parlomex.res, parlomex.pal,
// single .img files and a listing (name, flag, width, height per picture).
//
// Manifest lines ('#' starts a comment; FLAG is file, keep, once or img):
//   colour INDEX R G B                palette entry, components 0-63
//   ramp FIRST LAST R G B R G B        entries blended from one colour to another
//   font NAME FLAG FILE INK PAPER [PX] pictures NAME0..NAME126 from a font file
//   cursors FILE                       the cursor art (blocks "art NAME" ... "end")
//   cursor ART FLAG ANDNAME ORNAME|-   the AND and OR pictures of one art
//   textcursor NAME FLAG W H           an XOR bar that inverts white
//   labels FILE BIGFILE                the fonts of the button labels
//   button STYLE W H "LABEL" UP DOWN GREY FLAG
//   picture NAME FLAG W H COLOUR ... end   a drawn screen picture (PictureArt.h)
//   include FILE                       the lines of another manifest
// File names are relative to the folder of the manifest that names them, font
// files to --font-dir.

#include "Canvas.h"
#include "PictureArt.h"
#include "ResourceWriter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct BuildResult {
    std::vector<PictureRecord> records; // into the resource file, in order
    std::vector<PictureRecord> singles; // into NAME.img
    std::vector<std::string> listing;
    std::uint32_t palette[256] = {};
};

class Builder {
public:
    Builder(std::string manifestDir, std::string fontDir);
    ~Builder();
    // False with the reason (and the line) on failure.
    bool run(const std::string& manifestText, BuildResult& out, std::string& error);
    // Writes every output into the folder.
    static bool write(const BuildResult& result, const std::string& outDir, std::string& error);

private:
    // The lines of one manifest text whose files are relative to `dir`.
    bool runText(const std::string& text, const std::string& dir, int depth, BuildResult& out,
                 std::string& error);
    bool line(const std::vector<std::string>& words, const std::string& dir, int depth,
              BuildResult& out, std::string& error);
    bool startPicture(const std::vector<std::string>& words, std::string& error);
    bool add(BuildResult& out, const std::string& name, const std::string& flag,
             const Canvas& picture, std::string& error);
    bool loadArt(const std::string& file, std::string& error);

    std::string manifestDir_;
    std::string fontDir_;
    std::map<std::string, Canvas> arts_;
    std::map<std::string, bool> names_;
    std::string labelFont_, bigFont_;
    // The picture block being read, if any.
    std::unique_ptr<PictureArt> picture_;
    std::string pictureName_, pictureFlag_;
    std::unique_ptr<GlyphFont> pictureLabel_, pictureBig_;
};
