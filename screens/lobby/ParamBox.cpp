/*
 * Fills a list with the values offered for one parameter and posts the chosen one, or a cancel, to
 * the lobby. Showing the box opens the value file, the open answer starts the first read, and each
 * record received asks for the next until a null record ends the chain. Deleting the box closes
 * the file.
 */
#include "screens/lobby/ParamBox.h"

#include "framework/Messages.h"
#include "framework/RecordHandle.h"
#include "screens/lobby/LobbyApi.h"
#include "service/Browser.h"
#include "service/Records.h"
#include "ui/Display.h"
#include "ui/Field.h"
#include "ui/ScrollBox.h"

namespace {

// The order must match kRows, since field(Parameter) and scrollBox(Values) look a widget up by its
// row.
enum Row { Picture, Cancel, Ok, Up, Down, Parameter, Values, Help, Logo, News };

const WidgetRow kRows[] = {
    overlay("parambox", 206, 236),
    button("cancel", Rect(219, 326, 99, 22), "bcancup"),
    button("ok", Rect(219, 286, 99, 22), "bokup"),
    button("up", Rect(324, 257, 23, 23), "yup"),
    button("down", Rect(324, 321, 23, 23), "ydown"),
    field("parameter", Rect(221, 258, 80, 13), PanelList::ShownFields),
    scrollBox("valuelb", Rect(352, 258, 80, 81)),
    common("help", Offer::Active),
    common("parl", Offer::Active),
    common("news", Offer::Active),
};

} // namespace

const MessageRow<ParamBox> ParamBox::kMessages[] = {
    on<&ParamBox::show>(),   on<&ParamBox::opened>(),  on<&ParamBox::next>(),
    on<&ParamBox::closed>(), on<&ParamBox::refused>(), on<&ParamBox::release, Then::Standard>(),
};

ParamBox::ParamBox(Address owner, const char* game, const char* parameterName)
    : Screen(owner, {.name = "ParamBox", .answers = true}),
      parameterName_(parameterName != nullptr ? parameterName : ""),
      game_(game != nullptr ? game : "") {
    build(kRows);
    field(Parameter)->SetText(parameterName_.c_str());
}

ParamBox::~ParamBox() {
    // Sent whatever the state of the reading, and the pointer comes back even if the box goes
    // while the wait cursor of show() is on.
    lobbyApi.fileClose(kValuesFid);
    setCursor(kCursorPointer);
}

int ParamBox::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void ParamBox::show(Mshow&) {
    showPictures();
    redraw();
    setCursor(kCursorWait);
    // Game "chess" and parameter "level" give the filter "chess,level".
    std::string filter = game_ + "," + parameterName_;
    lobbyApi.fileOpen(ParameterBrowserType, kValuesFid, "game", filter.c_str());
}

void ParamBox::opened(Aopen& m) {
    lobbyApi.fileRead(m.fid);
}

void ParamBox::next(Anext& m) {
    // Records of another fid are not this box's values and are passed on; handling them here would
    // add foreign lines and start extra reads.
    if (m.fid != kValuesFid) {
        passOn(&m);
        return;
    }
    setCursor(kCursorPointer);
    if (m.record == 0) return;
    // A handle that yields no record adds no line, but the reading goes on.
    if (const parameter* p = recordFromHandle<parameter>(m.record))
        scrollBox(Values)->Append(p->value);
    lobbyApi.fileRead(kValuesFid);
}

void ParamBox::closed(Aclose& m) {
    if (m.fid != kValuesFid) {
        passOn(&m);
        return;
    }
    if (scrollBox(Values)->GetCount() == 0) report("No values for this parameter", 0);
}

void ParamBox::refused(Merror& m) {
    setCursor(kCursorPointer);
    report(m.text.text(), 1);
}

void ParamBox::release(Mmouse_lup&) {
    int row = pressed({Help, Cancel, Ok, Up, Down, Logo, News});
    if (requestCommonPage(row)) return; // help; news and the logo as elsewhere
    switch (row) {
    case Cancel: {
        Mparambox_cancel m;
        post(m);
        break;
    }
    case Ok: {
        ScrollBox* values = scrollBox(Values);
        // A negative state means no line is selected, so value stays null and nothing is posted to
        // the lobby.
        const char* value =
            values->GetState() >= 0 ? values->GetField(values->GetState()) : nullptr;
        if (value == nullptr) {
            report("Select a value", 1);
            break;
        }
        Mparambox_ok m{String(value)};
        post(m);
        break;
    }
    // Left open by the screen's description: they scroll the values.
    case Up:
        scrollBox(Values)->Scroll(1);
        break;
    case Down:
        scrollBox(Values)->Scroll(0);
        break;
    default:
        break;
    }
}
