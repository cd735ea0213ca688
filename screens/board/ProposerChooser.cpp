/*
 * Lets the user name a proposer by typing a nickname, pressing the anyone button or picking a club
 * from a list. When the chooser is shown it opens the club list; the open answer starts the
 * reading, and each club appended in next asks for the following one until a record is missing. On
 * ok, the derived choosers take the player and club texts and post them in their own answer
 * message, leaving it to the receiver to choose between the two.
 */
#include "screens/board/ProposerChooser.h"

#include "framework/Messages.h"
#include "framework/RecordHandle.h"
#include "screens/board/SearchKey.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/Field.h"
#include "ui/RangeField.h"
#include "ui/ScrollBox.h"

#include <cstring>
#include <string>

namespace {

const WidgetRow kProposerListRows[] = {
    button("yup", Rect(200, 184, 23, 23), "yup"),
    button("ydown", Rect(200, 229, 23, 23), "ydown"),
    button("rbyello", Rect(559, 272, 15, 15), "rbyellon"),
    field("playerf", Rect(229, 273, 195, 13)),
    scrollBox("clubsb", Rect(229, 186, 372, 65)),
};

// Kept apart from the shared rows because only NewProposer builds it. The number of players starts
// at 2 and stays within 2 to 8.
const WidgetRow kPlayersRow[] = {
    intRange("players", Rect(471, 273, 26, 13), 2, 2, 8),
};

} // namespace

const MessageRow<ProposerChooser> ProposerChooser::kMessages[] = {
    on<&ProposerChooser::opened>(),
    on<&ProposerChooser::next>(),
    on<&ProposerChooser::closed>(),
    on<&ProposerChooser::failed>(),
};

ProposerChooser::ProposerChooser(Address owner, const ScreenOptions& options,
                                 const ChooserLook& look)
    : Chooser(owner, options, look) {
    build(kProposerListRows);
}

ProposerChooser::~ProposerChooser() {
    pxFileClose(kClubFid);
}

int ProposerChooser::more(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void ProposerChooser::shown() {
    setCursor(kCursorWait);
    // The filter is the nickname and a fixed word joined by a comma, for instance "ann,Member".
    std::string filter = std::string(theParam->currentNickname.text()) + ",Member";
    // A list that cannot open stays empty; the pointer comes back and the
    // reason is shown rather than a wait cursor that nothing would end.
    if (!sent(pxFileOpen(kClubs, kClubFid, "", filter.c_str()))) setCursor(kCursorPointer);
}

void ProposerChooser::beforeRelease() {
    // While the anyone button is down its word goes into the player field, so playerText() returns
    // it like a typed nickname and ok() needs no case for it.
    if (button(Anyone)->GetState() != kButtonUp) field(Player)->SetText("ANYONE");
}

void ProposerChooser::otherRelease() {
    scrollOnRelease(ListUp, ListDown, Clubs);
}

const char* ProposerChooser::playerText() const {
    return field(Player)->GetText();
}

const char* ProposerChooser::clubText() const {
    // With no line selected this gives an empty text instead of null, which lets
    // FilterProposer::ok look at the first character without a null check.
    const char* club = selectedLine(Clubs);
    return club != nullptr ? club : "";
}

void ProposerChooser::opened(Aopen& m) {
    pxFileRead(m.fid);
}

void ProposerChooser::next(Anext& m) {
    // Records of another file are handed on before the pointer or the list is touched.
    if (m.fid != kClubFid) {
        passOn(&m);
        return;
    }
    setCursor(kCursorPointer);
    const club* c = recordFromHandle<club>(m.record);
    if (c == nullptr) return;
    scrollBox(Clubs)->Append(c->name);
    pxFileRead(kClubFid);
}

void ProposerChooser::failed(Merror& m) {
    setCursor(kCursorPointer);
    report(m.text.text(), 1);
}

NewProposer::NewProposer(Address owner)
    : ProposerChooser(owner, {.name = "NewProposer", .answers = true}, chooserLook("plafo")) {
    // Players is numbered from kProposerRows, so this row must be built after those the base
    // constructor has already added.
    build(kPlayersRow);
}

void NewProposer::ok() {
    Mnew_proposer_ok answer(playerText(), clubText(), intRange(Players)->GetValue());
    post(answer);
}

void NewProposer::cancel() {
    notify<Mnew_proposer_cancel>();
}

FilterProposer::FilterProposer(Address owner)
    : ProposerChooser(owner, {.name = "FilterProposer", .answers = true}, chooserLook("plafp")) {}

void FilterProposer::ok() {
    const char* player = playerText();
    const char* club = clubText();
    // Either one is enough, and "ANYONE" in the player field counts as a player.
    if (*player == '\0' && *club == '\0') {
        report("You must select a player or club", 1);
        return;
    }
    // The text goes into the search key, whose parts a comma would shift.
    if (std::strchr(player, ',') != nullptr) {
        report(kCommaInFilter, 1);
        return;
    }
    Mfilter_proposer_ok answer(player, club);
    post(answer);
}

void FilterProposer::cancel() {
    notify<Mfilter_proposer_cancel>();
}
