#pragma once
// The two screens over the board's filter panel whose four texts each come
// from a chooser of one family: the search form (the filter choosers) and the
// proposal composer (the proposal choosers). Each has a picture, two buttons
// of its own, the help, news and logo buttons, an arrow beside each text that
// opens its chooser, and one slot for each chooser.

#include "framework/Messages.h"
#include "screens/board/FilterPanel.h"
#include "shell/ChildSlot.h"
#include "shell/Screen.h"
#include "ui/Field.h"

template <class Game, class Proposer, class Skill, class Time>
class ChooserPanel : public Screen {
public:
    ~ChooserPanel() override {
        // The choosers' pictures lie over this one's.
        game_.close();
        time_.close();
        proposer_.close();
        skill_.close();
    }

protected:
    enum Row { Picture, First, Second, Help, News, Parl, kArrows, kTexts = kArrows + kPanelItems };

    // `own`: the picture and the screen's two buttons.
    ChooserPanel(Address owner, const ScreenOptions& options, const WidgetRow (&own)[3])
        : Screen(owner, options) {
        build(own);
        const WidgetRow commons[] = {::common("help", Offer::Active),
                                     ::common("news", Offer::Active),
                                     ::common("parl", Offer::Active)};
        build(commons);
        build(kPanelArrowRows);
        build(kPanelTextRows);
    }

    Field* text(int item) const { return field(kTexts + item); }

    void showPanel() {
        showPictures();
        redraw();
    }

    // At a release: the arrows open their choosers and the common buttons ask
    // for their pages; the row of another pressed button comes back, else -1.
    int released() {
        int row = pressed({arrow(GameItem), arrow(ProposerItem), arrow(SkillItem), arrow(TimeItem),
                           Help, News, Parl, First, Second});
        if (requestCommonPage(row)) return -1;
        if (row == arrow(GameItem))
            game_.open(address());
        else if (row == arrow(ProposerItem))
            proposer_.open(address());
        else if (row == arrow(SkillItem))
            skill_.open(address());
        else if (row == arrow(TimeItem))
            time_.open(address());
        else
            return row;
        return -1;
    }

    ChildSlot<Game> game_;
    ChildSlot<Proposer> proposer_;
    ChildSlot<Skill> skill_;
    ChildSlot<Time> time_;

private:
    static constexpr int arrow(PanelItem i) { return kArrows + int(i); }
};
