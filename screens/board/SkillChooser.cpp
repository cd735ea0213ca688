/*
 * Lets the user pick a skill range with two knobs on a slider. The base class passes mouse
 * messages to the slider and turns knob positions into skill numbers; NewSkill and FilterSkill
 * differ in their look and in the messages they post on ok and cancel.
 */
#include "screens/board/SkillChooser.h"

#include "framework/Messages.h"
#include "ui/DisplayContext.h"
#include "ui/ImageTable.h"
#include "ui/Slider.h"

SkillChooser::SkillChooser(Address owner, const ScreenOptions& options, const ChooserLook& look)
    : Chooser(owner, options, look) {
    bar_ = std::make_unique<Slider>(displayContext->fullFrame, imagesNamed("skillbar")->up,
                                    Point(kBarX, kBarY), kBarWidth, kBarStep);
    // The list gets a plain pointer; bar_ remains the owner.
    sliders.append(bar_.get());
}

// The knobs come off before the picture below them.
SkillChooser::~SkillChooser() = default;

// The first argument of Mouse tells the slider what happened: 1 for a move, 2 for a press, 3 for a
// release. The result is 0 in all cases, so messages are not reported as taken.
int SkillChooser::more(Message* m) {
    switch (m->kind()) {
    case Mmouse_move::Kind: {
        auto* p = static_cast<Mmouse_move*>(m);
        bar_->Mouse(1, Point(p->x, p->y));
        break;
    }
    case Mmouse_ldown::Kind: {
        auto* p = static_cast<Mmouse_ldown*>(m);
        bar_->Mouse(2, Point(p->x, p->y));
        break;
    }
    case Mmouse_lup::Kind: {
        auto* p = static_cast<Mmouse_lup*>(m);
        bar_->Mouse(3, Point(p->x, p->y));
        break;
    }
    default:
        break;
    }
    return 0;
}

void SkillChooser::range(std::int32_t& minimum, std::int32_t& maximum) const {
    std::int16_t low = 0, high = 0;
    bar_->GetPositions(&low, &high);
    // The knobs mark the edges of steps, not the steps themselves. Low at 0 and high at 10 give 1
    // to 10, and low at 3 with high at 7 gives 4 to 7.
    minimum = low + 1;
    maximum = high;
}

NewSkill::NewSkill(Address owner)
    : SkillChooser(owner, {.name = "NewSkill"}, chooserLook("skillfo")) {}

void NewSkill::ok() {
    std::int32_t low, high;
    range(low, high);
    Mnew_skill_ok answer(low, high);
    post(answer);
}

void NewSkill::cancel() {
    notify<Mnew_skill_cancel>();
}

FilterSkill::FilterSkill(Address owner)
    : SkillChooser(owner, {.name = "FilterSkill"}, chooserLook("skillfp")) {}

void FilterSkill::ok() {
    std::int32_t low, high;
    range(low, high);
    Mfilter_skill_ok answer(low, high);
    post(answer);
}

void FilterSkill::cancel() {
    notify<Mfilter_skill_cancel>();
}
