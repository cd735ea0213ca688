#include "shell/DispError.h"

#include "framework/Messages.h"
#include "ui/Field.h"

namespace {

enum Row { Picture, Continue, Text };

const WidgetRow kRows[] = {
    overlay("apperror", 110, 180),
    button("bcontup", Rect(285, 258, 99, 22), "bcontup"),
    field("errorf", Rect(137, 237, 397, 11), PanelList::Fields, FontName::Normal, kCentred),
};

} // namespace

const MessageRow<DispError> DispError::kMessages[] = {
    on<&DispError::show>(),
    on<&DispError::release, Then::Standard>(),
    on<&DispError::refused>(),
};

const char* DispError::pictureFor(std::int32_t level) {
    switch (level) {
    case 0:
        return "generror";
    case 2:
        return "syserror";
    default:
        return "apperror"; // 1, and any level nobody defined
    }
}

DispError::DispError(const char* text, Address owner, std::int32_t level)
    : Screen(owner, {.name = "DispError", .answers = true}) {
    WidgetRow rows[std::size(kRows)];
    std::copy(std::begin(kRows), std::end(kRows), rows);
    rows[Picture].name = rows[Picture].image = pictureFor(level);
    build(rows);
    field(Text)->SetText(text);
}

int DispError::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void DispError::show(Mshow&) {
    showPictures();
    redraw();
}

void DispError::release(Mmouse_lup&) {
    if (pressed({Continue}) < 0) return;
    Mdisperror_continue done;
    post(done);
}

// Not the standard handling: that would end a request of this screen and show
// the text here, where the screen waiting for the answer never learns of it.
void DispError::refused(Merror& m) {
    passOn(&m);
}
