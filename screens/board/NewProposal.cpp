#include "screens/board/NewProposal.h"

#include "framework/Messages.h"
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

enum Row {
    Picture,
    Cancel,
    Create,
    GameArrow,
    ProposerArrow,
    SkillArrow,
    TimeArrow,
    GameText,
    ProposerText,
    TimeText,
    SkillText,
    Help,
    News,
    Parl
};

const WidgetRow kRows[] = {
    overlay("newprop", 0, 127),
    button("cancel", Rect(39, 315, 99, 22), "bcancup"),
    button("create", Rect(39, 287, 99, 22), "bcreaup"),
    button("yright", Rect(159, 164, 23, 23), "yright"),
    button("yright", Rect(159, 196, 23, 23), "yright"),
    button("yright", Rect(159, 260, 23, 23), "yright"),
    button("yright", Rect(159, 228, 23, 23), "yright"),
    field("gamef", Rect(23, 168, 130, 13), PanelList::ShownFields),
    field("propf", Rect(23, 200, 130, 13), PanelList::ShownFields),
    field("timef", Rect(23, 232, 130, 13), PanelList::ShownFields),
    field("skillf", Rect(23, 264, 130, 13), PanelList::ShownFields),
    common("help", Offer::Active),
    common("news", Offer::Active),
    common("parl", Offer::Active),
};

// The value of the digits at the start of the text, 0 when there are none.
std::int16_t leadingNumber(const char* text) {
    int n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)) && n < 10000; ++text)
        n = n * 10 + (*text - '0');
    return static_cast<std::int16_t>(n);
}

} // namespace

bool parseSkillRange(const char* text, std::int16_t& minimum, std::int16_t& maximum) {
    const char* dash = std::strchr(text, '-');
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

NewProposal::NewProposal(Address owner) : Screen(owner, {.name = "NewProposal", .answers = true}) {
    build(kRows);
    field(ProposerText)->SetText("ANYONE");
    field(TimeText)->SetText("NOW");
    field(SkillText)->SetText("1-10");
}

NewProposal::~NewProposal() {
    // The choosers' pictures lie over this one's.
    game_.close();
    proposer_.close();
    skill_.close();
    time_.close();
}

int NewProposal::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void NewProposal::show(Mshow&) {
    showPictures();
    redraw();
}

void NewProposal::release(Mmouse_lup&) {
    switch (pressed(
        {GameArrow, ProposerArrow, SkillArrow, TimeArrow, Help, News, Parl, Cancel, Create})) {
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
    case Cancel: {
        Mnewproposal_cancel cancel("");
        post(cancel);
        break;
    }
    case Create:
        for (int row : {GameText, ProposerText, TimeText, SkillText}) {
            if (field(row)->GetText()[0] == '\0') {
                report("You must enter all values", 1);
                return;
            }
        }
        // Built on a later turn, from the fields as they are then.
        notifySelf<Mnewproposal_create>();
        break;
    default:
        break;
    }
}

void NewProposal::create(Mnewproposal_create&) {
    proposal p{};
    copyText(p.player, theParam->currentNickname.text());
    copyText(p.game, field(GameText)->GetText());
    copyText(p.club, club_.c_str());
    copyText(p.opponent, opponent_.c_str());
    p.number = static_cast<std::int16_t>(number_);
    copyText(p.start, field(TimeText)->GetText());
    if (!parseSkillRange(field(SkillText)->GetText(), p.minskill, p.maxskill)) {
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
    field(GameText)->SetText(m.text.text());
}

void NewProposal::proposerChosen(Mnew_proposer_ok& m) {
    proposer_.close();
    number_ = m.value;
    const char* opponent = m.text1.text();
    if (*opponent != '\0') {
        field(ProposerText)->SetText(opponent);
        opponent_ = std::strcmp(opponent, "ANYONE") == 0 ? "" : opponent;
        club_.clear();
    } else {
        field(ProposerText)->SetText(m.text2.text());
        club_ = m.text2.text();
        opponent_.clear();
    }
}

void NewProposal::skillChosen(Mnew_skill_ok& m) {
    skill_.close();
    char text[32];
    std::snprintf(text, sizeof text, "%d-%d", int(m.low), int(m.high));
    field(SkillText)->SetText(text);
}

void NewProposal::timeChosen(Mnew_time_ok& m) {
    time_.close();
    field(TimeText)->SetText(m.value != 0 ? "NOW" : m.text.text());
}
