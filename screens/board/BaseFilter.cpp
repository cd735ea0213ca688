/*
 * Lets the user change the four texts of a board search and sends the result to the owner. A
 * chooser's answer closes that chooser and goes through key_, which returns the text for the
 * field, so the fields and key_ change together. The search button then checks the texts, has key_
 * build the search key and posts it with them; the form does not close itself, as the owner does
 * that on the message.
 */
#include "screens/board/BaseFilter.h"

#include "framework/Messages.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Field.h"

namespace {

const WidgetRow kOwnRows[] = {
    overlay("filter", 155, 127),
    button("bsearup", Rect(39, 287, 99, 22), "bsearup"),
    button("bcancup", Rect(39, 315, 99, 22), "bcancup"),
};

} // namespace

const MessageRow<BaseFilter> BaseFilter::kMessages[] = {
    on<&BaseFilter::show>(),           on<&BaseFilter::release, Then::Standard>(),
    on<&BaseFilter::gameChosen>(),     on<&BaseFilter::proposerChosen>(),
    on<&BaseFilter::skillChosen>(),    on<&BaseFilter::timeChosen>(),
    on<&BaseFilter::gameCancelled>(),  on<&BaseFilter::proposerCancelled>(),
    on<&BaseFilter::skillCancelled>(), on<&BaseFilter::timeCancelled>(),
};

// key_ is started from the same texts that the fields show, so a search without any change still
// matches what the owner passed in.
BaseFilter::BaseFilter(Address owner, const char* game, const char* proposer, const char* time,
                       const char* skill, std::int32_t clubFlag)
    : ChooserPanel(owner, {.name = "BaseFilter"}, kOwnRows),
      key_(SearchKey::fromTexts(game, proposer, time, skill, clubFlag, theParam->serviceYear)) {
    text(GameItem)->SetText(game);
    text(ProposerItem)->SetText(proposer);
    text(TimeItem)->SetText(time);
    text(SkillItem)->SetText(skill);
}

int BaseFilter::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void BaseFilter::release(Mmouse_lup&) {
    // First: search; Second: cancel.
    int row = released();
    if (row == Second)
        notify<Mbasefilter_cancel>();
    else if (row == First)
        search();
}

void BaseFilter::search() {
    const char* texts[kPanelItems];
    // These are pointers, not copies, and are used again for the message below; no field text
    // should be set in between.
    for (int i = 0; i < kPanelItems; ++i)
        texts[i] = text(i)->GetText();
    for (const char* t : texts) {
        // One empty text is enough to stop the search, and the form stays open after a single
        // report, however many are empty.
        if (*t == '\0') {
            report("You must enter all filters", 1);
            return;
        }
    }
    std::string key, error;
    // A key that cannot be built shows the error and leaves the form open for another try.
    if (!key_.build(theParam->currentNickname.text(), texts[TimeItem], key, &error)) {
        report(error.c_str(), 1);
        return;
    }
    // The order is a contract with Board::filterSearched, which reads the key as text1, then game,
    // proposer, time and skill as text2 to text5.
    Mbasefilter_dosearch done(key.c_str(), texts[GameItem], texts[ProposerItem], texts[TimeItem],
                              texts[SkillItem], key_.clubFlag());
    post(done);
}

void BaseFilter::gameChosen(Mfilter_game_ok& m) {
    game_.close();
    text(GameItem)->SetText(key_.chooseGame(m.flag != 0, m.text.text()).c_str());
}

void BaseFilter::proposerChosen(Mfilter_proposer_ok& m) {
    proposer_.close();
    text(ProposerItem)->SetText(key_.chooseProposer(m.text1.text(), m.text2.text()).c_str());
}

void BaseFilter::skillChosen(Mfilter_skill_ok& m) {
    skill_.close();
    text(SkillItem)->SetText(key_.chooseSkill(m.low, m.high).c_str());
}

// The service year goes in here as it did in the constructor.
void BaseFilter::timeChosen(Mfilter_time_ok& m) {
    time_.close();
    text(TimeItem)->SetText(key_.chooseTime(m.flag != 0, m.value1 != 0, m.value3, m.value4,
                                            m.value5, m.value6, theParam->serviceYear)
                                .c_str());
}
