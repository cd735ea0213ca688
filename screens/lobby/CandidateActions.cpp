// The lobby's actions: the buttons, the chat line, the writes with the room
// notices that follow their answers, and the child screens.

#include "screens/lobby/Candidate.h"

#include "framework/Messages.h"
#include "screens/board/PlayerCV.h"
#include "screens/lobby/CandidateLayout.h"
#include "screens/lobby/LobbyApi.h"
#include "screens/lobby/ParamBox.h"
#include "service/ApiState.h"
#include "service/Requests.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/DataEntry.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/Keyboard.h"

#include <cstring>

namespace {

// Which answer ends which request.
struct AnswerRow {
    std::uint8_t request;
    std::int16_t answer;
};
constexpr AnswerRow kAnswers[] = {
    {Candidate::ChallengeRequest, Acreate::Kind}, {Candidate::RetractRequest, Adelete::Kind},
    {Candidate::CancelRequest, Aupdate::Kind},    {Candidate::ChatRequest, Acreate::Kind},
    {Candidate::AcceptRequest, Aupdate::Kind},    {Candidate::RejectRequest, Aupdate::Kind},
    {Candidate::ParameterRequest, Aupdate::Kind},
};

const char* ownNickname() {
    return theParam != nullptr ? theParam->currentNickname.text() : "";
}

} // namespace

void Candidate::release(Mmouse_lup&) {
    int row = pressed({HelpButton, NewsButton, LogoButton, StartButton, AcceptButton, RejectButton,
                       CvButton, ChallengeButton, WithdrawButton, SetupButton, NoticeButton,
                       JoinButton, PlayersUp, PlayersDown, ParamsUp, ParamsDown});
    if (row >= 0) act(row);
}

const char* Candidate::selectedPlayer() const {
    int row = room_.selected();
    return row >= 0 ? room_.get(row, 0) : nullptr;
}

void Candidate::act(int row) {
    if (requestCommonPage(row)) return; // help, news, the service logo
    switch (row) {
    case StartButton:
        lobbyApi.start();
        break;
    case AcceptButton:
    case RejectButton: {
        bool accept = row == AcceptButton;
        const char* nickname = selectedPlayer();
        if (nickname == nullptr)
            report(accept ? "Select a nickname before pressing this button" : "Select a player");
        else if (mine(nickname))
            report(accept ? "You cannot accept yourself" : "You cannot reject yourself");
        else
            writeOffer(accept ? 'A' : 'R', nickname, lobbyApi.update,
                       accept ? AcceptRequest : RejectRequest);
        break;
    }
    case CvButton:
        if (const char* nickname = selectedPlayer())
            playerCv_.open(address(), nickname);
        else
            report("Select a Player");
        break;
    case ChallengeButton:
        writeOffer('\0', ownNickname(), lobbyApi.create, ChallengeRequest);
        break;
    case WithdrawButton:
        withdraw();
        break;
    case SetupButton: {
        int selected = params_.selected();
        if (selected < 0) {
            report("Select a Parameter");
            break;
        }
        parameterName_ = params_.get(selected, 0);
        paramBox_.open(address(), field(GameField)->GetText(), parameterName_.c_str());
        break;
    }
    case NoticeButton: {
        Mcandidate_notice m;
        post(m);
        break;
    }
    case JoinButton: {
        Mcandidate_join m;
        postSelf(m);
        break;
    }
    case PlayersUp:
        room_.scroll(1);
        break;
    case PlayersDown:
        room_.scroll(0);
        break;
    case ParamsUp:
        params_.scroll(1);
        break;
    case ParamsDown:
        params_.scroll(0);
        break;
    default:
        break;
    }
}

// An offer record of this proposal for the player; the nickname stays with
// the request, so the notice names the player the record names.
void Candidate::writeOffer(char status, const char* nickname, int (*call)(int, const void*),
                           std::uint8_t request) {
    offer record{};
    record.proposal = proposalId_;
    copyText(record.player, nickname);
    record.type = 'P';
    record.status = status;
    held_ = Held{};
    held_.nickname = record.player;
    ask(call(TableOffer, &record), request);
}

// awaitAnswer, with the moment the request went out noted.
bool Candidate::ask(int result, std::uint8_t request) {
    requestSentAt_ = ++sends_;
    return awaitAnswer(result, request);
}

void Candidate::withdraw() {
    held_ = Held{};
    if (isProposer_) {
        proposal record{};
        record.id = proposalId_;
        record.status = 'W';
        ask(lobbyApi.update(TableProposal, &record), CancelRequest);
    } else {
        offer record{};
        record.proposal = proposalId_;
        copyText(record.player, ownNickname());
        record.type = 'P';
        ask(lobbyApi.remove(TableOffer, &record), RetractRequest);
    }
}

void Candidate::key(Mkey& m) {
    if (m.key != key::Enter) return;
    Field* line = field(ChatLine);
    if (focusEntry == nullptr || focusEntry->widget != line) return;
    if (line->GetText()[0] == '\0') return;
    // A request still waiting keeps its place; the text stays in the line.
    if (pending() != NoRequest) return;
    sendChat();
}

void Candidate::sendChat() {
    chat record{};
    record.proposal = proposalId_;
    copyText(record.player, ownNickname());
    copyText(record.message, field(ChatLine)->GetText());
    held_ = Held{};
    held_.text = record.message;
    // The line empties at Enter: what follows is typed for the next line, and
    // nothing beyond what the record holds stays behind as if it were unsent.
    Field* line = field(ChatLine);
    std::string typed = line->GetText();
    line->SetText("");
    if (!ask(lobbyApi.create(TableChat, &record), ChatRequest)) line->SetText(typed.c_str());
}

// The answer to a write: the room notice of the waiting request, or a trace
// when it answers no request that waits.
void Candidate::answered(std::int16_t kind) {
    setCursor(kCursorPointer);
    std::uint8_t request = pending();
    bool fits = false;
    for (const AnswerRow& row : kAnswers)
        fits = fits || (row.request == request && row.answer == kind);
    if (!fits) {
        const char* name = kind == Acreate::Kind   ? "Acreate"
                           : kind == Adelete::Kind ? "Adelete"
                                                   : "Aupdate";
        traceLine((std::string("Candidate:service:") + name + " unexpected case").c_str());
        return;
    }
    switch (request) {
    case ChallengeRequest:
        lobbyApi.offer(proposalId_);
        break;
    case RetractRequest:
        lobbyApi.retract(proposalId_);
        break;
    case CancelRequest:
        lobbyApi.cancel();
        break;
    case ChatRequest:
        lobbyApi.message(ownNickname(), held_.text.c_str());
        break;
    case AcceptRequest:
        lobbyApi.accept(proposalId_, held_.nickname.c_str());
        break;
    case RejectRequest:
        lobbyApi.reject(proposalId_, held_.nickname.c_str());
        break;
    case ParameterRequest:
        lobbyApi.setParam(held_.name.c_str(), held_.value.c_str());
        break;
    default:
        break;
    }
    endRequest();
}

void Candidate::created(Acreate&) {
    answered(Acreate::Kind);
}

void Candidate::deleted(Adelete&) {
    answered(Adelete::Kind);
}

void Candidate::updated(Aupdate&) {
    answered(Aupdate::Kind);
}

void Candidate::retracted(Aretract&) {
    endRequest();
}

void Candidate::parameterChosen(Mparambox_ok& m) {
    paramBox_.close();
    parameter record{};
    record.proposal = proposalId_;
    copyText(record.name, parameterName_.c_str());
    copyText(record.value, m.value.text());
    held_ = Held{};
    held_.name = record.name;
    held_.value = record.value;
    // The request state without the wait cursor: the cursor stays as it was.
    std::int8_t cursor = displayContext != nullptr && displayContext->display != nullptr
                             ? displayContext->display->cursorKind
                             : kCursorPointer;
    if (ask(lobbyApi.update(TableParameter, &record), ParameterRequest)) setCursor(cursor);
}

void Candidate::parameterDropped(Mparambox_cancel&) {
    paramBox_.close();
}

void Candidate::cvDone(Mplayercv_ok&) {
    playerCv_.close();
}

// Like every answer a refusal puts the pointer back, also when it ends the
// loading of the lists rather than a request.
void Candidate::refusal(Message& m) {
    if (checkRefused()) return;
    if (launchWait_ < 0) setCursor(kCursorPointer);
    standard(&m);
}

void Candidate::refused(Merror& m) {
    refusal(m);
}

void Candidate::garbled(Mproto& m) {
    refusal(m);
}
