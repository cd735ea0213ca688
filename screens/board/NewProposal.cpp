/*
 * Collects the four values of a proposal and writes them as one record. The arrows open choosers,
 * whose answers close them and fill the panel texts; the opponent, the club and the number are
 * also kept in members, because the text alone does not tell an opponent from a club. Create
 * checks the texts, posts a message to this screen, and builds the record when that message
 * arrives. The service's create answer ends the screen with the same message as Cancel, only with
 * a text in it.
 */
#include "screens/board/NewProposal.h"

#include "framework/Messages.h"
#include "screens/board/SearchKey.h"
#include "service/ClientApi.h"
#include "service/Requests.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Field.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const WidgetRow kOwnRows[] = {
    overlay("newprop", 0, 127),
    button("cancel", Rect(39, 315, 99, 22), "bcancup"),
    button("create", Rect(39, 287, 99, 22), "bcreaup"),
};

// The value of the digits at the start of the text, 0 when there are none.
std::int16_t leadingNumber(const char* text) {
    // Stops at the first character that is not a digit, so "7 x" gives 7.
    int n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)) && n < 10000; ++text)
        n = n * 10 + (*text - '0');
    return static_cast<std::int16_t>(n);
}

} // namespace

bool parseSkillRange(const char* text, std::int16_t& minimum, std::int16_t& maximum) {
    const char* dash = std::strchr(text, '-');
    // Without a dash both outputs keep their old values; "2-7" gives 2 and 7, and "-5" gives 0 and
    // 5.
    if (dash == nullptr) return false;
    minimum = leadingNumber(text);
    maximum = leadingNumber(dash + 1);
    return true;
}

const MessageRow<NewProposal> NewProposal::kMessages[] = {
    on<&NewProposal::show>(),           on<&NewProposal::release, Then::Standard>(),
    on<&NewProposal::create>(),         on<&NewProposal::created>(),
    on<&NewProposal::gameChosen>(),     on<&NewProposal::proposerChosen>(),
    on<&NewProposal::skillChosen>(),    on<&NewProposal::timeChosen>(),
    on<&NewProposal::gameCancelled>(),  on<&NewProposal::proposerCancelled>(),
    on<&NewProposal::skillCancelled>(), on<&NewProposal::timeCancelled>(),
};

NewProposal::NewProposal(Address owner)
    : ChooserPanel(owner, {.name = "NewProposal", .answers = true}, kOwnRows) {
    // Three of the four texts start with a value; the game is left to its chooser.
    text(ProposerItem)->SetText("ANYONE");
    text(TimeItem)->SetText("NOW");
    text(SkillItem)->SetText("1-10");
}

int NewProposal::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void NewProposal::release(Mmouse_lup&) {
    // First: cancel; Second: create.
    int row = released();
    if (row == First) {
        Mnewproposal_cancel cancel("");
        post(cancel);
    } else if (row == Second) {
        // One empty text stops the whole request, before any record is built.
        for (int i = 0; i < kPanelItems; ++i) {
            if (text(i)->GetText()[0] == '\0') {
                report("You must enter all values", 1);
                return;
            }
        }
        // Built on a later turn, from the fields as they are then.
        notifySelf<Mnewproposal_create>();
    }
}

void NewProposal::create(Mnewproposal_create&) {
    proposal p{};
    copyText(p.player, theParam->currentNickname.text());
    copyText(p.game, text(GameItem)->GetText());
    // At most one of club and opponent is filled; both are empty for ANYONE or before a choice.
    copyText(p.club, club_.c_str());
    copyText(p.opponent, opponent_.c_str());
    p.number = static_cast<std::int16_t>(number_);
    copyText(p.start, text(TimeItem)->GetText());
    // A text without a dash ends here, before anything is sent.
    if (!parseSkillRange(text(SkillItem)->GetText(), p.minskill, p.maxskill)) {
        report("Invalid skill range", 2);
        return;
    }
    awaitAnswer(pxCreate(TableProposal, &p), 1);
}

void NewProposal::created(Acreate&) {
    endRequest();
    Mnewproposal_cancel done("Proposal Created");
    post(done);
}

void NewProposal::gameChosen(Mnew_game_ok& m) {
    game_.close();
    text(GameItem)->SetText(m.text.text());
}

void NewProposal::proposerChosen(Mnew_proposer_ok& m) {
    proposer_.close();
    number_ = m.value;
    const char* opponent = m.text1.text();
    if (*opponent != '\0') {
        text(ProposerItem)->SetText(opponent);
        // The panel shows ANYONE, but the record gets an empty opponent.
        opponent_ = std::strcmp(opponent, "ANYONE") == 0 ? "" : opponent;
        club_.clear();
    } else {
        text(ProposerItem)->SetText(m.text2.text());
        club_ = m.text2.text();
        opponent_.clear();
    }
}

void NewProposal::skillChosen(Mnew_skill_ok& m) {
    skill_.close();
    text(SkillItem)->SetText(skillRange(m.low, m.high).c_str());
}

void NewProposal::timeChosen(Mnew_time_ok& m) {
    time_.close();
    // A nonzero value means NOW, whatever the text holds.
    text(TimeItem)->SetText(m.value != 0 ? "NOW" : m.text.text());
}
