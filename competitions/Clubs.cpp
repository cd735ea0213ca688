/*
 * Runs the filter form from which the user searches for competitions or starts a new one. A press
 * in release() becomes a message, mostly to the screen itself, and the message table leads it to
 * the handler that opens a chooser, the result list or an editor. type_ and membership_ hold the
 * current filter: the choosers' answers change them, and search() and create() read them. Each
 * child sits in a slot that is closed when its end message arrives.
 */
#include "competitions/Clubs.h"

#include "competitions/CandCList.h"
#include "competitions/Editors.h"
#include "competitions/FilterChoosers.h"
#include "framework/Messages.h"
#include "service/ApiState.h"
#include "ui/Field.h"

namespace {

// The order must match the Row enum, because presses and fields are looked up by row number: the
// overlay is 0, "dosearch" is 1 and the two fields come last as 9 and 10. The names "comp" and
// "member" both occur twice, as arrow and as field, so a name alone does not identify a row.
const WidgetRow kRows[] = {
    overlay("clubs", 0, 127),
    button("dosearch", Rect(39, 262, 99, 22), "bsearup"),
    button("notice", Rect(39, 315, 99, 22), "bnotiup"),
    button("new", Rect(39, 287, 99, 22), "bnewup"),
    button("comp", Rect(139, 196, 23, 23), "yright"),
    button("member", Rect(139, 228, 23, 23), "yright"),
    common("help", Offer::Active),
    common("news", Offer::Active),
    common("parl", Offer::Active),
    field("comp", Rect(23, 200, 110, 13), PanelList::ShownEntries),
    field("member", Rect(23, 232, 110, 13), PanelList::ShownEntries),
};

} // namespace

const MessageRow<Clubs> Clubs::kMessages[] = {
    on<&Clubs::show>(),         on<&Clubs::release, Then::Standard>(),
    on<&Clubs::key>(),          on<&Clubs::search>(),
    on<&Clubs::chooseComp>(),   on<&Clubs::chooseMember>(),
    on<&Clubs::create>(),       on<&Clubs::listDone>(),
    on<&Clubs::compChosen>(),   on<&Clubs::compCancelled>(),
    on<&Clubs::memberChosen>(), on<&Clubs::memberCancelled>(),
};

Clubs::Clubs(Address owner) : CompetitionScreen(owner, {.name = "Clubs"}) {
    build(kRows);
    field(Comp)->SetText(CompetitionType2Value(type_));
    field(Membership)->SetText(MembershipType2Value(membership_));
}

Clubs::~Clubs() {
    // The children go first, so their pictures come off before this one's.
    filterComp_.close();
    filterMember_.close();
    list_.close();
    for (ChildSlot<CompetitionEditor>& e : editors_)
        e.close();
}

CompetitionEditor* Clubs::editor(int type) const {
    return type >= 0 && type < kCompetitionTypes ? editors_[type].get() : nullptr;
}

int Clubs::handle(Message* m) {
    // The end kind of an editor depends on its competition type and is found at run time, so these
    // kinds are matched here, ahead of the fixed table.
    for (int t = 0; t < kCompetitionTypes; ++t) {
        if (m->kind() == editorEndKind(t)) {
            editors_[t].close();
            return 1;
        }
    }
    return runMessageTable(this, kMessages, m);
}

void Clubs::show(Mshow&) {
    showPictures();
    redraw();
}

void Clubs::release(Mmouse_lup&) {
    int row = pressed({Help, News, Parl, DoSearch, New, Notice, CompArrow, MemberArrow});
    if (requestCommonPage(row)) return;
    switch (row) {
    case DoSearch:
        notifySelf<Mclubs_dosearch>();
        break;
    case New:
        notifySelf<Mclubs_new>();
        break;
    case Notice:
        notify<Mclubs_notice>();
        break;
    case CompArrow:
        notifySelf<Mclubs_filtercomp>();
        break;
    case MemberArrow:
        notifySelf<Mclubs_filtermember>();
        break;
    default:
        break;
    }
}

void Clubs::key(Mkey& m) {
    // The form takes no typing; keys go on up the chain.
    passOn(&m);
}

void Clubs::search(Mclubs_dosearch&) {
    list_.open(address(), type_, membership_);
}

void Clubs::chooseComp(Mclubs_filtercomp&) {
    filterComp_.open(address(), type_);
}

void Clubs::chooseMember(Mclubs_filtermember&) {
    filterMember_.open(address(), membership_);
}

void Clubs::create(Mclubs_new&) {
    // compChosen() can store any value from 0 to 255, so the type may lie beyond the slots;
    // without this test editors_ would be indexed past its end.
    if (type_ >= kCompetitionTypes) {
        traceLine("Clubs:service: Mclubs_new unexpected case");
        return;
    }
    editors_[type_].openWith(makeEditor, type_, address(), kCreateMode, "");
}

void Clubs::listDone(Mcandclist_ok&) {
    list_.close();
}

void Clubs::compChosen(Mfilter_comp_ok& m) {
    filterComp_.close();
    type_ = static_cast<CompetitionType>(m.value & 0xff);
    field(Comp)->SetText(CompetitionType2Value(type_));
}

void Clubs::compCancelled(Mfilter_comp_cancel&) {
    filterComp_.close();
}

void Clubs::memberChosen(Mfilter_member_ok& m) {
    filterMember_.close();
    membership_ = static_cast<MembershipType>(m.value);
    field(Membership)->SetText(MembershipType2Value(membership_));
}

void Clubs::memberCancelled(Mfilter_member_cancel&) {
    filterMember_.close();
}
