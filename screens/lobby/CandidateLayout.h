#pragma once
// The lobby's widgets, one row each, in the order they are made.

#include "shell/WidgetTable.h"

enum CandidateRow {
    Locker2,
    Locker1,
    // proposer only
    StartButton,
    AcceptButton,
    RejectButton,
    SetupButton,
    // other players only; join only for the play modes 'A' and 'M'
    ChallengeButton,
    JoinButton,
    // everybody
    WithdrawButton,
    CvButton,
    NoticeButton,
    ParamsUp,
    ParamsDown,
    PlayersUp,
    PlayersDown,
    ChatLine,
    GameField,
    ProposerField,
    TimeField,
    SkillField,
    ChatNames,
    ChatTexts,
    ParamNames,
    ParamValues,
    PlayerNames,
    PlayerStatus,
    PlayerPresence,
    HelpButton,
    NewsButton,
    LogoButton,
    kCandidateRows
};

extern const WidgetRow kCandidateLayout[kCandidateRows];
