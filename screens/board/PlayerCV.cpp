/*
 * Looks up one player by nickname and shows the name and CV. Showing the screen sends the request,
 * and the first find answer or an error settles it through answered_. Later find answers are
 * passed on, and a release on OK notifies the owner.
 */
#include "screens/board/PlayerCV.h"

#include "framework/Messages.h"
#include "framework/RecordHandle.h"
#include "service/ClientApi.h"
#include "service/Requests.h"
#include "ui/Display.h"
#include "ui/Field.h"
#include "ui/TextBox.h"

namespace {

enum Row { Picture, Ok, Name, Cv };

const WidgetRow kRows[] = {
    overlay("playercv", 187, 152),
    button("ok", Rect(308, 282, 99, 22), "bokup"),
    field("name", Rect(271, 193, 185, 12), PanelList::ShownEntries),
    textBox("cv", Rect(271, 216, 234, 47), PanelList::ShownEntries),
};

} // namespace

const MessageRow<PlayerCV> PlayerCV::kMessages[] = {
    on<&PlayerCV::show>(),
    on<&PlayerCV::found>(),
    on<&PlayerCV::failed>(),
    on<&PlayerCV::release, Then::Standard>(),
};

// A null nickname becomes an empty one, since a std::string cannot be made from null.
PlayerCV::PlayerCV(Address owner, const char* nickname)
    : Screen(owner,
             {.name = "PlayerCV", .answers = true, .madeTrace = "PlayerCV()", .stopTrace = ""}),
      nickname_(nickname != nullptr ? nickname : "") {
    build(kRows);
}

PlayerCV::~PlayerCV() = default;

int PlayerCV::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void PlayerCV::show(Mshow&) {
    showPictures();
    redraw();
    player request{};
    copyText(request.nickname, nickname_.c_str());
    // The wait cursor appears only when the request left, because the answer or the error is what
    // sets the pointer back.
    if (sent(pxFind(TablePlayer, &request))) setCursor(kCursorWait);
}

void PlayerCV::found(Afind& m) {
    // The first answer is this screen's; a later one belongs to someone else.
    if (answered_) {
        passOn(&m);
        return;
    }
    // Set before the record is looked at, so an answer of another table also uses up the one turn.
    answered_ = true;
    setCursor(kCursorPointer);
    // Typed look-up: an answer of another table shows nothing.
    const player* p = recordFromHandle<player>(m.record);
    if (p == nullptr) return;
    field(Name)->SetText(p->nickname);
    textBox(Cv)->SetText(p->cv[0] != '\0' ? p->cv : kNoCv);
}

void PlayerCV::failed(Merror& m) {
    // An error counts as the answer too, so a later find is passed on.
    answered_ = true;
    report(m.text.text(), 1);
    setCursor(kCursorPointer);
}

void PlayerCV::release(Mmouse_lup&) {
    if (pressed({Ok}) < 0) return;
    notify<Mplayercv_ok>();
}
