/*
 * Shows a progress note and rewrites it with a running byte total as file chunks arrive. Messages
 * enter through handle(), which matches them against kMessages; chunks and errors then go on
 * through passOn(), so this screen counts them without consuming them.
 */
#include "shell/Transfer.h"

#include "framework/Messages.h"
#include "service/ApiState.h"
#include "ui/Field.h"

#include <cstdio>
#include <string>

namespace {

// These values index kRows, so both must keep the same order.
enum Row { Picture, Note };

const WidgetRow kRows[] = {
    overlay("generror", 110, 180),
    field("notef", Rect(137, 237, 397, 11), PanelList::ShownFields, FontName::Normal, kCentred),
};

} // namespace

const MessageRow<Transfer> Transfer::kMessages[] = {
    on<&Transfer::show>(),
    on<&Transfer::chunk>(),
    on<&Transfer::error>(),
};

Transfer::Transfer(Address owner) : Screen(owner, {.name = "Transfer", .answers = true}) {
    build(kRows);
    field(Note)->SetText("Transfer In Progress");
}

int Transfer::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void Transfer::show(Mshow&) {
    showPictures();
    redraw();
}

void Transfer::chunk(AloadFile& m) {
    bytes_ += m.length;
    char text[64];
    // The cast matches %ld whatever type int32_t is.
    std::snprintf(text, sizeof text, "Transfer In Progress (%ld) bytes", static_cast<long>(bytes_));
    field(Note)->SetText(text);
    traceLine((std::string("Transfer : ") + text).c_str());
    passOn(&m);
}

// The download's owner decides what a refusal means.
void Transfer::error(Merror& m) {
    passOn(&m);
}
