#pragma once
// The skill choosers: a range between 1 and 10 on a two-knob bar, for a
// proposal (NewSkill) or a search (FilterSkill).

#include "screens/board/Chooser.h"

#include <cstdint>
#include <memory>

class Slider;

class SkillChooser : public Chooser {
public:
    ~SkillChooser() override;

    // The bar: origin, width and step in pixels (ten steps).
    static constexpr std::int16_t kBarX = 252, kBarY = 237, kBarWidth = 300, kBarStep = 30;

protected:
    SkillChooser(Address owner, const ScreenOptions& options, const ChooserLook& look);

    // The bar takes the pointer first; the chooser's rows then go on as usual.
    int more(Message* m) override;
    // The range the knobs give: low step + 1 to high step.
    void range(std::int32_t& minimum, std::int32_t& maximum) const;

private:
    std::unique_ptr<Slider> bar_;
};

class NewSkill : public SkillChooser {
public:
    explicit NewSkill(Address owner);

protected:
    void ok() override;
    void cancel() override;
};

class FilterSkill : public SkillChooser {
public:
    explicit FilterSkill(Address owner);

protected:
    void ok() override;
    void cancel() override;
};
