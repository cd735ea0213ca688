/*
 * Turns a start and an end time, picked in four range fields, into a callback record for the
 * service. Mouse releases arrive through the message table and choose between cancelling, ending
 * without a request, and send(), which reads the fields and asks for the record to be created.
 * After a request has left, the owner is told only when the service's create answer reaches
 * created().
 */
#include "screens/board/CallBack.h"

#include "framework/Messages.h"
#include "service/ClientApi.h"
#include "service/Requests.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Button.h"
#include "ui/Field.h"
#include "ui/RangeField.h"

#include <cstdlib>

namespace {

// Same order as kRows, because the constructor uses these names to index the copied rows.
enum Row { Picture, Cancel, Ok, DontCall, Number, Hour1, Minute1, Hour2, Minute2, Help };

const WidgetRow kRows[] = {
    overlay("callback", 168, 143),
    button("cancel", Rect(286, 300, 99, 22), "bcancup"),
    button("ok", Rect(395, 300, 99, 22), "bokup"),
    toggle("dontcall", Rect(540, 274, 11, 11), "rbyellon"),
    field("callback", Rect(367, 189, 143, 13), PanelList::ShownEntries),
    intRange("hour1", Rect(257, 247, 28, 11), 0, 0, 23),
    intRange("minute1", Rect(323, 247, 28, 11), 0, 0, 59),
    intRange("hour2", Rect(434, 247, 28, 11), 0, 0, 23),
    intRange("minute2", Rect(500, 247, 28, 11), 0, 0, 59),
    common("help", Offer::Active),
};

// Text that does not start with a number, an empty field included, counts as 0.
int valueOf(const Field* f) {
    return std::atoi(f->GetText());
}

} // namespace

std::int32_t callbackWindow(int h1, int m1, int h2, int m2) {
    // An end before the start belongs to the next day: 23:30 to 0:15 makes h2 24, so the length is
    // 60 + 15 - 30 = 45.
    if (h2 < h1 || (h2 == h1 && m2 < m1)) h2 += 24;
    return (h2 - h1) * 60 + m2 - m1;
}

const MessageRow<CallBack> CallBack::kMessages[] = {
    on<&CallBack::show>(),
    on<&CallBack::release, Then::Standard>(),
    on<&CallBack::created>(),
};

CallBack::CallBack(Address owner) : Screen(owner, {.name = "CallBack", .answers = true}) {
    // Both ends of the window start at the service's present hour and minute.
    WidgetRow rows[std::size(kRows)];
    std::copy(std::begin(kRows), std::end(kRows), rows);
    rows[Hour1].a = rows[Hour2].a = theParam->serviceHour;
    rows[Minute1].a = rows[Minute2].a = theParam->serviceMinute;
    build(rows);
    field(Number)->SetText(theParam->callbackNumber.text());
}

CallBack::~CallBack() = default;

int CallBack::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void CallBack::show(Mshow&) {
    showPictures();
    redraw();
}

void CallBack::release(Mmouse_lup&) {
    // In this order; the do-not-call box is down from its press on.
    if (requestCommonPage(pressed({Help}))) return;
    if (pressed({Cancel}) >= 0)
        notify<Mcallback_cancel>();
    else if (button(DontCall)->GetState() != kButtonUp)
        notify<Mcallback_end>();
    else if (pressed({Ok}) >= 0)
        send();
}

void CallBack::send() {
    int h1 = valueOf(intRange(Hour1)->field), m1 = valueOf(intRange(Minute1)->field);
    int h2 = valueOf(intRange(Hour2)->field), m2 = valueOf(intRange(Minute2)->field);
    std::int32_t minutes = callbackWindow(h1, m1, h2, m2);
    // Equal ends give 0, as when the form is left at its start values, so OK then ends the screen
    // without a request.
    if (minutes <= 0) {
        notify<Mcallback_end>();
        return;
    }
    callback request{};
    copyText(request.player, theParam->currentNickname.text());
    // With hours up to 23 and minutes up to 59, length and start are at most 1439 and fit 16 bits.
    request.available = static_cast<std::int16_t>(minutes);
    request.from = static_cast<std::int16_t>(h1 * 60 + m1);
    // A request that cannot leave is shown at once; the screen stays for another try.
    sent(pxCreate(TableCallback, &request));
}

void CallBack::created(Acreate&) {
    notify<Mcallback_end>();
}
