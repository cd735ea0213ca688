/*
 * Both choosers share one base, which places the radios after the family's own rows, presses the
 * one for the current choice and later reads the pressed one back as an index. The ok methods post
 * that index as the chosen value, so the order of the radios must match the order of the enum
 * values.
 */
#include "competitions/FilterChoosers.h"

#include "framework/Messages.h"
#include "service/ApiState.h"
#include "ui/Button.h"

#include <string>

namespace {

constexpr WidgetRow radio(const char* name, std::int16_t x, std::int16_t y) {
    return button(name, Rect(x, y, 15, 15), "rbyellon", PanelList::Radio1);
}

// In the order of CompetitionType: index 3, the last radio, means KNOCKOUT.
const WidgetRow kCompRadios[] = {
    radio("club", 302, 210),
    radio("ladder", 302, 240),
    radio("league", 425, 210),
    radio("knockout", 425, 240),
};

// Index 0 stands for Member and 1 for NonMember.
const WidgetRow kMemberRadios[] = {
    radio("yes", 387, 210),
    radio("no", 387, 240),
};

} // namespace

FilterChooser::FilterChooser(Address owner, const char* name, const char* picture,
                             std::span<const WidgetRow> radios, int chosen)
    : Chooser(owner, {.name = name}, chooserLook(picture, "ok", "cancel")),
      radioCount_(int(radios.size())), chosen_(chosen) {
    // The radios must be built before one of them can be pressed.
    build(radios.data(), radioCount_);
    if (chosen >= 0 && chosen < radioCount_)
        button(kOwnRows + chosen)->SetState(kButtonDown);
    else
        traceLine((std::string(name) + ": unexpected case").c_str());
}

void FilterChooser::beforeRelease() {
    for (int i = 0; i < radioCount_; ++i) {
        if (button(kOwnRows + i)->GetState() == kButtonDown) {
            chosen_ = i;
            return;
        }
    }
}

FilterComp::FilterComp(Address owner, int type)
    : FilterChooser(owner, "FilterComp", "clubft", kCompRadios, type) {}

void FilterComp::ok() {
    Mfilter_comp_ok m(chosen());
    post(m);
}

void FilterComp::cancel() {
    notify<Mfilter_comp_cancel>();
}

FilterMember::FilterMember(Address owner, int membership)
    : FilterChooser(owner, "FilterMember", "clubfm", kMemberRadios, membership) {}

void FilterMember::ok() {
    Mfilter_member_ok m(chosen());
    post(m);
}

void FilterMember::cancel() {
    notify<Mfilter_member_cancel>();
}
