// Draws one of each widget in each state, writes gallery.png into the build
// folder for a person to look at, and compares it with the committed picture.
// Nothing here may depend on the clock or the environment, or the picture would
// not be the same on every run.

#include "UiTestSupport.h"

#include "tests/support/GoldenImage.h"

#include "platform/video/Png.h"
#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/DataEntry.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/Font.h"
#include "ui/Frame.h"
#include "ui/Ground.h"
#include "ui/ImageTable.h"
#include "ui/ListBox.h"
#include "ui/Overlay.h"
#include "ui/RangeField.h"
#include "ui/ScrollBox.h"
#include "ui/Slider.h"
#include "ui/TextBox.h"
#include "ui/WidgetLoaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Both helpers draw straight into the full frame at fixed positions. states() also returns where
// the next group can start, so a row can be laid out without knowing the widths of the pictures.
class GalleryTest : public ScreenTest {
protected:
    void label(const char* text, int x, int y, Font* font = nullptr) {
        Point pen(x, y);
        Font* f = font != nullptr ? font : context_->normalFont;
        f->PutText(text, static_cast<int>(std::strlen(text)), context_->fullFrame, pen);
    }
    // The three states of an image table entry side by side.
    int states(int entry, int x, int y, int gap = 4) {
        // The up picture sets the size for all three states. With a width of 20 and a gap of 2, a
        // start at x = 8 puts buttons at 8, 30 and 52 and returns 74.
        ButtonImages& b = (*table_)[entry];
        int w = b.up->Size().w;
        for (int s = 0; s < 3; ++s) {
            // The button is gone at the end of each pass; the gallery relies on the pixels it drew
            // staying in the frame.
            auto button = std::make_unique<Button>("g", context_->fullFrame,
                                                   Rect(x + s * (w + gap), y, w, b.up->Size().h),
                                                   b.up, b.down, b.grey);
            // Set before Show, so that the button first appears in the wanted state.
            button->SetState(static_cast<std::int8_t>(s));
            button->Show();
        }
        return x + 3 * (w + gap);
    }
};

// Works down the page by absolute coordinates, saves the screen, compares it and then deletes the
// widgets. The widgets kept in pointers must live until the picture has been saved.
TEST_F(GalleryTest, WritesGallery) {
    Frame* f = context_->fullFrame;
    Font* norm = context_->normalFont;
    BitMap* cursor = context_->textCursor;
    // The mouse cursor stays hidden while the page is drawn and is put in place as the last item
    // before saving.
    hideCursor();
    f->Clear(1);
    Font* big = Font::Load("big", 255);
    ASSERT_NE(big, nullptr);
    Point pen(8, 4);
    // The count must match the text: 43 characters here, and 18 for the page headings line near
    // the end.
    big->PutText("Parlomex toolkit: each widget in each state", 43, f, pen);

    // Buttons: up, down and grey side by side.
    label("Buttons: up, down, grey", 8, 26);
    states(23, 8, 42);
    states(22, 330, 42);
    states(9, 8, 68);
    int x;
    int y = 96;
    x = 8;
    // Each call starts where the last one ended, plus 8 pixels between groups; x goes back to 8
    // for a new row.
    for (int e : {44, 45, 46, 47, 42, 43})
        x = states(e, x, y, 2) + 8;
    x = 8;
    y = 126;
    for (int e : {48, 49, 50, 51, 58, 59, 60, 61})
        x = states(e, x, y, 2) + 8;
    for (int e : {54, 57, 55})
        x = states(e, x, y + 1, 3) + 8;
    x = 8;
    for (int e : {0, 1, 2})
        x = states(e, x, 148, 3) + 10;
    x = 8;
    x = states(3, x, 224, 3) + 12;
    x = states(35, x, 224, 3) + 12;
    x = states(52, x, 224, 3) + 12;
    states(53, x, 224, 3);
    states(56, 264, 270, 3);

    // Text entries.
    y = 330;
    label("Field, focused, centred+framed, password", 8, y);
    Field* plain = new_Field("plain", f, Rect(8, y + 16, 120, 13), norm, cursor);
    plain->SetText("plain text");
    plain->Show();
    Field* focused = new_Field("focus", f, Rect(8, y + 32, 120, 13), norm, cursor);
    focused->SetText("focused here");
    // Eight glyphs of 6 pixels put the cursor behind "focused ", just before "here".
    focused->FocusAt(Point(8 * 6, 0));
    focused->Show();
    // The outline lies two pixels outside the text area, so starting at 10 with a width of 116
    // makes it span columns 8 to 127, flush with the unframed fields of 120 above and below.
    Field* framed = new Field("framed", f, Rect(10, y + 51, 116, 13), norm, cursor, 1, 1);
    framed->SetText("centred");
    framed->Show();
    // An ordinary field; the password look comes from the font alone.
    Field* password = new_Field("pw", f, Rect(8, y + 70, 120, 13), context_->passwordFont, cursor);
    password->SetText("secret");
    password->Show();
    // 39 pixels are three lines of 13, as many as the text has; a fourth would make SetText fail.
    TextBox* box = new TextBox("box", f, Rect(142, y + 18, 110, 39), norm, cursor, 1);
    box->SetText("a text box\nof three\nlines");
    box->Show();
    box->Focus(1);

    // Lists: a selected line; a selected and a hot line.
    ListBox* list = new ListBox("list", f, Rect(268, y + 18, 120, 52), norm, context_->highFont, 1);
    const char* rows[] = {"ListBox", "selected", "third", "fourth"};
    for (int i = 0; i < 4; ++i)
        list->SetField(i, rows[i]);
    list->Show();
    // Rows count from 0, so 1 selects the row that reads "selected".
    list->SetState(1);
    ScrollBox* scroll = new ScrollBox("scroll", f, Rect(404, y + 18, 110, 52), norm,
                                      context_->highFont, context_->hotFont, 1, 1);
    // Five entries in 52 pixels, which is four rows of 13, so one is out of view and the box has
    // something to scroll.
    for (const char* r : {"ScrollBox", "selected", "hot line", "fourth", "fifth"})
        scroll->Append(r);
    scroll->Show();
    scroll->SetState(1);
    // Hot and selected are separate states; using different rows shows both fonts at once.
    scroll->SetHot(2);

    // Range fields, one arrow pressed.
    IntRangeField* number =
        new_IntRangeField("n", f, Rect(550, y + 18, 30, 13), norm, cursor, 7, 1, 31);
    number->Render();
    MonthConstField* month =
        new_MonthConstField("m", f, Rect(550, y + 38, 30, 13), norm, cursor, 4);
    month->Render();
    DateRangeField* date = new_DateRangeField("d", f, Rect(550, y + 58, 50, 13), norm, cursor,
                                              "24/12/25", "01/12/25", nullptr);
    date->Render();
    // Comes after Render, so that the right arrow ends up pressed.
    date->right->SetState(kButtonDown);

    // Slider, overlay, cursors, fonts.
    Slider* slider = new_Slider("s", f, (*table_)[35].up, Point(150, y + 76), 200, 20);
    slider->SetPositions(2, 7);
    slider->Show();
    // Drawn over a patch of its own, clear of the other widgets, because an overlay would hide
    // what lies under it.
    Overlay* black = new Overlay(f, Rect(404, y + 80, 40, 16));
    black->Show(1);
    y = 436;
    label("norm: The quick brown fox 0123", 8, y, norm);
    label("high: a selected line", 200, y, context_->highFont);
    label("hot: under the pointer", 340, y, context_->hotFont);
    label("LEKF", 500, y, context_->iconFont);
    label("IO", 540, y, context_->statusFont);
    Point bigPen(8, y + 18);
    big->PutText("big: page headings", 18, f, bigPen);
    // Moved before it is made visible, so that it appears directly at its place in the picture.
    context_->display->MoveCursor(Point(470, y + 22));
    context_->display->SetCursor(kCursorPointer);

    std::string path = std::string(PARLOMEX_BUILD_DIR) + "/gallery.png";
    // A failure here ends the test, since the comparison reads the file just written.
    ASSERT_TRUE(platform::saveScreenshot(path.c_str()));
    expectMatchesGolden(path, "tests/ui/golden/gallery.png");

    // From here on the picture is on disk, so nothing that hiding or deleting draws can change it.
    // The widgets go in the reverse of the order they were made.
    context_->display->SetCursor(kCursorNone);
    delete black;
    delete slider;
    delete date;
    delete month;
    delete number;
    delete scroll;
    delete list;
    delete box;
    delete password;
    delete framed;
    delete focused;
    delete plain;
}

} // namespace
