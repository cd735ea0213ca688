#include "screens/board/BaseFilter.h"

#include "framework/Messages.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Field.h"

namespace {

enum Row {
    Picture,
    Search,
    Cancel,
    GameArrow,
    ProposerArrow,
    TimeArrow,
    SkillArrow,
    GameText,
    ProposerText,
    TimeText,
    SkillText,
    Help,
    News,
    Parl
};

const WidgetRow kRows[] = {
    overlay("filter", 155, 127),
    button("bsearup", Rect(39, 287, 99, 22), "bsearup"),
    button("bcancup", Rect(39, 315, 99, 22), "bcancup"),
    button("yright", Rect(159, 164, 23, 23), "yright"),
    button("yright", Rect(159, 196, 23, 23), "yright"),
    button("yright", Rect(159, 228, 23, 23), "yright"),
    button("yright", Rect(159, 260, 23, 23), "yright"),
    field("gamef", Rect(23, 168, 130, 13), PanelList::ShownFields),
    field("propf", Rect(23, 200, 130, 13), PanelList::ShownFields),
    field("timef", Rect(23, 232, 130, 13), PanelList::ShownFields),
    field("skillf", Rect(23, 264, 130, 13), PanelList::ShownFields),
    common("help", Offer::Active),
    common("news", Offer::Active),
    common("parl", Offer::Active),
};

} // namespace

const MessageRow<BaseFilter> BaseFilter::kMessages[] = {
    on<&BaseFilter::show>(),           on<&BaseFilter::release, Then::Standard>(),
    on<&BaseFilter::gameChosen>(),     on<&BaseFilter::proposerChosen>(),
    on<&BaseFilter::skillChosen>(),    on<&BaseFilter::timeChosen>(),
    on<&BaseFilter::gameCancelled>(),  on<&BaseFilter::proposerCancelled>(),
    on<&BaseFilter::skillCancelled>(), on<&BaseFilter::timeCancelled>(),
};

BaseFilter::BaseFilter(Address owner, const char* game, const char* proposer, const char* time,
                       const char* skill, std::int32_t clubFlag)
    : Screen(owner, {.name = "BaseFilter"}),
      key_(SearchKey::fromTexts(game, proposer, time, skill, clubFlag, theParam->serviceYear)) {
    build(kRows);
    field(GameText)->SetText(game);
    field(ProposerText)->SetText(proposer);
    field(TimeText)->SetText(time);
    field(SkillText)->SetText(skill);
}

BaseFilter::~BaseFilter() {
    // The choosers' pictures lie over this one's.
    game_.close();
    time_.close();
    proposer_.close();
    skill_.close();
}

int BaseFilter::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void BaseFilter::show(Mshow&) {
    showPictures();
    redraw();
}

void BaseFilter::release(Mmouse_lup&) {
    switch (pressed(
        {GameArrow, ProposerArrow, SkillArrow, TimeArrow, Help, News, Parl, Cancel, Search})) {
    case GameArrow:
        game_.open(address());
        break;
    case ProposerArrow:
        proposer_.open(address());
        break;
    case SkillArrow:
        skill_.open(address());
        break;
    case TimeArrow:
        time_.open(address());
        break;
    case Help:
        requestPage<Mhelp>();
        break;
    case News:
        requestPage<Mnews>();
        break;
    case Parl:
        requestPage<Mabout>();
        break;
    case Cancel:
        notify<Mbasefilter_cancel>();
        break;
    case Search:
        search();
        break;
    default:
        break;
    }
}

void BaseFilter::search() {
    const char* texts[4] = {field(GameText)->GetText(), field(ProposerText)->GetText(),
                            field(TimeText)->GetText(), field(SkillText)->GetText()};
    for (const char* t : texts) {
        if (*t == '\0') {
            report("You must enter all filters", 1);
            return;
        }
    }
    std::string key, error;
    if (!key_.build(theParam->currentNickname.text(), texts[2], key, &error)) {
        report(error.c_str(), 1);
        return;
    }
    Mbasefilter_dosearch done(key.c_str(), texts[0], texts[1], texts[2], texts[3], key_.clubFlag());
    post(done);
}

void BaseFilter::gameChosen(Mfilter_game_ok& m) {
    game_.close();
    field(GameText)->SetText(key_.chooseGame(m.flag != 0, m.text.text()).c_str());
}

void BaseFilter::proposerChosen(Mfilter_proposer_ok& m) {
    proposer_.close();
    field(ProposerText)->SetText(key_.chooseProposer(m.text1.text(), m.text2.text()).c_str());
}

void BaseFilter::skillChosen(Mfilter_skill_ok& m) {
    skill_.close();
    field(SkillText)->SetText(key_.chooseSkill(m.low, m.high).c_str());
}

void BaseFilter::timeChosen(Mfilter_time_ok& m) {
    time_.close();
    field(TimeText)->SetText(key_.chooseTime(m.flag != 0, m.value1 != 0, m.value3, m.value4,
                                             m.value5, m.value6, theParam->serviceYear)
                                 .c_str());
}
