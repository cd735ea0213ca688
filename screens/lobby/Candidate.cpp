#include "screens/lobby/Candidate.h"

#include "framework/Messages.h"
#include "framework/RecordHandle.h"
#include "screens/board/PlayerCV.h"
#include "screens/lobby/CandidateLayout.h"
#include "screens/lobby/CandidateStatus.h"
#include "screens/lobby/GameCommand.h"
#include "screens/lobby/LobbyApi.h"
#include "screens/lobby/ParamBox.h"
#include "service/ApiState.h"
#include "service/Browser.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Display.h"
#include "ui/Field.h"
#include "ui/ListBox.h"
#include "ui/Overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr int kRoomFid = 7, kOfferFid = 8, kParameterFid = 9;
// Columns of the two tables.
constexpr int kStatusColumn = 1, kMarkColumn = 2, kValueColumn = 1;

} // namespace

const MessageRow<Candidate> Candidate::kMessages[] = {
    on<&Candidate::show>(),
    on<&Candidate::opened>(),
    on<&Candidate::next>(),
    on<&Candidate::closed>(),
    on<&Candidate::arrived>(),
    on<&Candidate::left>(),
    on<&Candidate::offered>(),
    on<&Candidate::selected>(),
    on<&Candidate::deselected>(),
    on<&Candidate::accepted>(),
    on<&Candidate::rejected>(),
    on<&Candidate::retraction>(),
    on<&Candidate::parameterSet>(),
    on<&Candidate::chatArrived>(),
    on<&Candidate::cancelled>(),
    on<&Candidate::withdrawn>(),
    on<&Candidate::release, Then::Standard>(),
    on<&Candidate::key, Then::Standard>(),
    on<&Candidate::created>(),
    on<&Candidate::deleted>(),
    on<&Candidate::updated>(),
    on<&Candidate::retracted>(),
    on<&Candidate::parameterChosen>(),
    on<&Candidate::parameterDropped>(),
    on<&Candidate::cvDone>(),
    on<&Candidate::started>(),
    on<&Candidate::join>(),
    on<&Candidate::play>(),
    on<&Candidate::endPlay>(),
    on<&Candidate::tick>(),
    on<&Candidate::refused>(),
    on<&Candidate::garbled>(),
};

Candidate::Candidate(Address owner, std::int32_t proposalId, const char* game, const char* proposer,
                     const char* start, const char* skill, std::int32_t isProposer,
                     const char* playMode)
    : Screen(owner, {.name = "Candidate", .answers = true}), proposalId_(proposalId),
      isProposer_(isProposer), playMode_(playMode != nullptr ? playMode[0] : '\0') {
    // Only the buttons of the user's role join the panel: the others are
    // never drawn and never pressed.
    WidgetRow rows[kCandidateRows];
    std::copy(std::begin(kCandidateLayout), std::end(kCandidateLayout), rows);
    bool joins = playMode_ == 'A' || playMode_ == 'M';
    for (int row : {StartButton, AcceptButton, RejectButton, SetupButton})
        if (!isProposer_) rows[row].list = PanelList::None;
    for (int row : {ChallengeButton, JoinButton})
        if (isProposer_ || (row == JoinButton && !joins)) rows[row].list = PanelList::None;
    build(rows);
    room_ = ColumnTable{scrollBox(PlayerNames), scrollBox(PlayerStatus), scrollBox(PlayerPresence)};
    params_ = ColumnTable{scrollBox(ParamNames), scrollBox(ParamValues)};
    field(GameField)->SetText(game != nullptr ? game : "");
    field(ProposerField)->SetText(proposer != nullptr ? proposer : "");
    field(TimeField)->SetText(start != nullptr ? start : "");
    field(SkillField)->SetText(skill != nullptr ? skill : "");
}

Candidate::~Candidate() {
    paramBox_.close();
    playerCv_.close();
    cover_.reset();
    for (int fid : {kRoomFid, kOfferFid, kParameterFid})
        lobbyApi.fileClose(fid);
    // The list of a game's values is closed by its end; only one still read is closed here.
    if (checking_ >= 0) lobbyApi.fileClose(kOfferedFid);
    // A launch that still waits will not run its game.
    if (launchWait_ >= 0) giveBackGameLine(playMode_);
    setCursor(kCursorPointer);
}

int Candidate::handle(Message* m) {
    // While a launch waits for the checks the mouse does nothing, as while a request waits.
    bool press = m->kind() == Mmouse_ldown::Kind || m->kind() == Mmouse_lup::Kind;
    if (launchWait_ >= 0 && press) return 1;
    return runMessageTable(this, kMessages, m);
}

bool Candidate::mine(const char* nickname) const {
    return theParam != nullptr && nickname != nullptr &&
           std::strcmp(nickname, theParam->currentNickname.text()) == 0;
}

void Candidate::show(Mshow&) {
    showPictures();
    redraw();
    endRequest();
    setCursor(kCursorWait);
    char id[16];
    std::snprintf(id, sizeof id, "%ld", static_cast<long>(proposalId_));
    lobbyApi.fileOpen(RoomBrowserType, kRoomFid, id, "");
    lobbyApi.fileOpen(OfferBrowserType, kOfferFid, id, "");
    lobbyApi.fileOpen(ParameterBrowserType, kParameterFid, "proposal", id);
}

void Candidate::opened(Aopen& m) {
    if (m.fid != kOfferedFid) {
        lobbyApi.fileRead(m.fid);
        return;
    }
    if (checkPhase_ != CheckOpening) return;
    checkPhase_ = CheckReading;
    readOffered();
}

void Candidate::addUser(const user& u) {
    int row = room_.find(u.nickname);
    if (row < 0)
        room_.append({u.nickname, candidateStatusName(u.status), kPresentMark});
    else
        room_.set(row, kMarkColumn, kPresentMark);
}

void Candidate::addOffer(const offer& o) {
    int row = room_.find(o.player);
    if (row < 0) {
        const char mark[2] = {o.online, '\0'};
        room_.append({o.player, candidateStatusName(o.status), mark});
    } else {
        room_.set(row, kStatusColumn, candidateStatusName(o.status));
    }
}

void Candidate::next(Anext& m) {
    switch (m.fid) {
    case kRoomFid:
    case kOfferFid:
    case kParameterFid:
    case kOfferedFid:
        break;
    default:
        passOn(&m);
        return;
    }
    if (m.fid == kOfferedFid && !offeredListed()) return;
    if (launchWait_ < 0) setCursor(kCursorPointer);
    if (m.record == 0) {
        // The parameters are listed: read what the game offers for each.
        if (m.fid == kParameterFid) checkOffered(0);
        return;
    }
    if (m.fid == kRoomFid) {
        if (const user* u = recordFromHandle<user>(m.record)) addUser(*u);
    } else if (m.fid == kOfferFid) {
        if (const offer* o = recordFromHandle<offer>(m.record)) addOffer(*o);
    } else if (const parameter* p = recordFromHandle<parameter>(m.record)) {
        if (m.fid == kParameterFid) {
            params_.append({p->name, p->value});
            offered_.emplace_back();
        } else if (checking_ >= 0 && checking_ < static_cast<int>(offered_.size())) {
            offered_[static_cast<std::size_t>(checking_)].values.emplace_back(p->value);
        }
    }
    if (m.fid == kOfferedFid)
        readOffered();
    else
        lobbyApi.fileRead(m.fid);
}

void Candidate::closed(Aclose& m) {
    switch (m.fid) {
    case kRoomFid:
    case kOfferFid:
    case kParameterFid:
        return;
    case kOfferedFid:
        if (!offeredListed()) return;
        if (checking_ >= 0 && checking_ < static_cast<int>(offered_.size())) {
            Offered& o = offered_[static_cast<std::size_t>(checking_)];
            if (o.state == Offered::Unread) o.state = Offered::Read;
        }
        checkOffered(checking_ + 1);
        return;
    default:
        passOn(&m);
    }
}

// Reads the values the game offers for the parameter of `row` and the rows
// after it, one row at a time under the lobby's own file id. A row whose
// values cannot be read stays unchecked and the next one is read; when the
// last is done, a launch that waits for them goes on.
void Candidate::checkOffered(int row) {
    checkPhase_ = NoCheck;
    for (checking_ = row; checking_ >= 0 && checking_ < params_.count(); ++checking_) {
        std::string filter =
            std::string(field(GameField)->GetText()) + "," + params_.get(checking_, 0);
        if (lobbyApi.fileOpen(ParameterBrowserType, kOfferedFid, "game", filter.c_str()) >= 0) {
            checkPhase_ = CheckOpening;
            checkSentAt_ = ++sends_;
            return;
        }
        uncheckable(apiErrorText);
    }
    checking_ = -1;
    if (launchWait_ >= 0) launch();
}

// Whether a list under kOfferedFid is the one of the check: its records and
// its end also tell that the open was taken when its Aopen was not seen.
bool Candidate::offeredListed() {
    if (checkPhase_ == CheckOpening) checkPhase_ = CheckReading;
    return checkPhase_ == CheckReading;
}

void Candidate::readOffered() {
    if (lobbyApi.fileRead(kOfferedFid) >= 0) return;
    uncheckable(apiErrorText);
    // The list's end comes as its Aclose when the close is taken.
    if (lobbyApi.fileClose(kOfferedFid) < 0) checkOffered(checking_ + 1);
}

void Candidate::uncheckable(const char* why) {
    if (checking_ < 0 || checking_ >= static_cast<int>(offered_.size())) return;
    offered_[static_cast<std::size_t>(checking_)].state = Offered::Unchecked;
    traceLine((std::string("Candidate: values offered for ") + params_.get(checking_, 0) +
               " not read: " + (why != nullptr ? why : apiOperationFailed))
                  .c_str());
}

// An Merror or Mproto that answers the open of the check, not the user's
// request: the service answers in order, so while the open is out the refusal
// is the open's unless the request waiting went out before it. It is not the
// user's to see; that row stays unchecked.
bool Candidate::checkRefused() {
    if (checkPhase_ != CheckOpening) return false;
    if (pending() != NoRequest && requestSentAt_ < checkSentAt_) return false;
    uncheckable("refused by the service");
    checkOffered(checking_ + 1);
    return true;
}

// Whether a value may reach the game's command line.
Candidate::Verdict Candidate::verdict(int row, const char* value) const {
    if (row < 0 || row >= static_cast<int>(offered_.size())) return Verdict::Unknown;
    const Offered& o = offered_[static_cast<std::size_t>(row)];
    switch (o.state) {
    case Offered::Unread:
        return Verdict::Unknown;
    case Offered::Unchecked:
        // No list to check against is no reason to refuse the game: the
        // value reaches it as part of one argument, never through a shell.
        return Verdict::Allowed;
    case Offered::Read:
        break;
    }
    // A game that offers no values for a parameter leaves nothing to check
    // against (the proposer could not pick one either): the value stands.
    if (o.values.empty()) return Verdict::Allowed;
    bool listed = std::find(o.values.begin(), o.values.end(), value) != o.values.end();
    return listed ? Verdict::Allowed : Verdict::Refused;
}

void Candidate::setStatus(const char* nickname, char status, const char* markIfNew) {
    int row = room_.find(nickname);
    if (row < 0)
        room_.append({nickname, candidateStatusName(status), markIfNew});
    else
        room_.set(row, kStatusColumn, candidateStatusName(status));
}

void Candidate::arrived(Aarrived& m) {
    int row = room_.find(m.nickname.text());
    if (row < 0)
        room_.append({m.nickname.text(), candidateStatusName('L'), kPresentMark});
    else
        room_.set(row, kMarkColumn, kPresentMark);
}

void Candidate::left(Aleft& m) {
    int row = room_.find(m.nickname.text());
    if (row < 0) return;
    if (std::strcmp(room_.get(row, kStatusColumn), candidateStatusName('L')) == 0)
        room_.remove(row);
    else
        room_.set(row, kMarkColumn, kAbsentMark);
}

void Candidate::offered(Aoffer& m) {
    if (!thisProposal(m.id)) {
        passOn(&m);
        return;
    }
    setStatus(m.nickname.text(), 'P', kPresentMark);
    // The board lights its offer lamp for the proposer.
    if (isProposer_) passOn(&m);
}

void Candidate::selected(Aselect& m) {
    if (!thisProposal(m.id)) {
        passOn(&m);
        return;
    }
    setStatus(m.nickname.text(), 'A', kAbsentMark);
    if (mine(m.nickname.text())) passOn(&m);
}

void Candidate::deselected(Adeselect& m) {
    if (thisProposal(m.id)) setStatus(m.nickname.text(), 'R', kAbsentMark);
}

void Candidate::accepted(Aaccept& m) {
    if (!thisProposal(m.id)) return;
    setStatus(m.nickname.text(), 'A', kPresentMark);
    if (mine(m.nickname.text())) report("Your offer to play has been accepted", 0);
}

void Candidate::rejected(Areject& m) {
    if (!thisProposal(m.id)) return;
    setStatus(m.nickname.text(), 'R', kPresentMark);
    if (mine(m.nickname.text())) report("Your offer to play has been rejected", 0);
}

void Candidate::retraction(Aretraction& m) {
    if (!thisProposal(m.id)) return;
    // Only the user's own retraction ends the user's request: another
    // player's must not drop an answer this lobby still waits for.
    if (mine(m.nickname.text())) endRequest();
    if (pending() == NoRequest) setCursor(kCursorPointer);
    int row = room_.find(m.nickname.text());
    if (row >= 0) room_.set(row, kStatusColumn, candidateStatusName('L'));
}

void Candidate::parameterSet(Asetparam& m) {
    int row = params_.find(m.name.text());
    if (row < 0) {
        traceLine("Candidate::Service Unexpected case in Asetparam");
        return;
    }
    // A value the game does not offer never reaches the game's command line.
    if (verdict(row, m.value.text()) == Verdict::Refused) {
        traceLine((std::string("Candidate: value not offered for ") + m.name.text()).c_str());
        return;
    }
    params_.set(row, kValueColumn, m.value.text());
}

void Candidate::chatArrived(Amessage& m) {
    ListBox* names = listBox(ChatNames);
    ListBox* texts = listBox(ChatTexts);
    names->Scroll(0);
    texts->Scroll(0);
    names->SetField(names->GetLines() - 1, m.nickname.text());
    texts->SetField(texts->GetLines() - 1, m.text.text());
}

void Candidate::cancelled(Acancel&) {
    if (isProposer_) report("Game has been cancelled by you", 0);
}

void Candidate::withdrawn(Awithdrawn&) {
    if (!isProposer_) report("This game has been cancelled by the proposer", 0);
}
