/*
 * Fills the shared htmlResources in one pass: pictures, the caller's fonts, the cursor, two loaded
 * fonts, then two element types. Missing pictures or a missing display context just leave null
 * pointers, while a missing font or element type ends the pass with a reason. The fields after
 * that point are then not set.
 */
#include "shell/InitHtmlResources.h"

#include "html/Element.h"
#include "html/HtmlResources.h"
#include "shell/Screen.h"
#include "ui/DisplayContext.h"
#include "ui/Font.h"
#include "ui/ImageTable.h"

namespace {

// The up and down pictures of an image table entry.
void pictures(const char* up, BitMap*& upOut, BitMap*& downOut) {
    ButtonImages* images = imagesNamed(up);
    upOut = images != nullptr ? images->up : nullptr;
    downOut = images != nullptr ? images->down : nullptr;
}

// A font with a text of its reason when it cannot be used.
const char* load(const char* name, int colour, const char* missing, Font*& out) {
    // The font is stored in out even when it carries an error, so a non-null pointer alone does
    // not mean success; the returned text decides.
    out = Font::Load(name, colour);
    if (out == nullptr) return missing;
    return out->error;
}

} // namespace

const char* initHtmlResources(Font* normal, Font* high, Font* hot) {
    HtmlResources& r = htmlResources;
    pictures("bsubupw", r.submitUp, r.submitDown);
    pictures("byellomw", r.checkUp, r.checkDown);
    pictures("y_s_upw", r.listUpUp, r.listUpDown);
    pictures("y_s_dow", r.listDownUp, r.listDownDown);
    r.normalFont = normal;
    r.highFont = high;
    r.hotFont = hot;
    r.textCursor = displayContext != nullptr ? displayContext->textCursor : nullptr;
    if (const char* why = load("big", 255, "Cannot load font big\n", r.bigFont)) return why;
    if (const char* why = load("norm", 252, "Cannot load font norm\n", r.linkFont)) return why;
    r.textType = lookupElement("$T");
    if (r.textType == nullptr) return "No text tag\n";
    r.optionType = lookupElement("OPTION");
    if (r.optionType == nullptr) return "No option tag\n";
    return nullptr;
}
