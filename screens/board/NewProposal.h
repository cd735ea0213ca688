#pragma once
// The proposal composer: the game, the opponent with the number of players,
// the start and the skill range through the four proposal choosers, and the
// create button that writes the proposal record.

#include "screens/board/ChooserPanel.h"
#include "screens/board/GameChooser.h"
#include "screens/board/ProposerChooser.h"
#include "screens/board/SkillChooser.h"
#include "screens/board/TimeChooser.h"
#include "shell/MessageTable.h"

#include <cstdint>
#include <string>

class Acreate;
class Mmouse_lup;
class Mnew_game_cancel;
class Mnew_game_ok;
class Mnew_proposer_cancel;
class Mnew_proposer_ok;
class Mnew_skill_cancel;
class Mnew_skill_ok;
class Mnew_time_cancel;
class Mnew_time_ok;
class Mnewproposal_create;
class Mshow;
struct proposal;

// The skill range of a "min-max" text: false without a dash; the numbers
// are the leading digits before and after it (0 when none).
bool parseSkillRange(const char* text, std::int16_t& minimum, std::int16_t& maximum);

class NewProposal : public ChooserPanel<NewGame, NewProposer, NewSkill, NewTime> {
public:
    explicit NewProposal(Address owner);

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&) { showPanel(); }
    void release(Mmouse_lup&);
    void create(Mnewproposal_create&);
    void created(Acreate&);
    void gameChosen(Mnew_game_ok& m);
    void proposerChosen(Mnew_proposer_ok& m);
    void skillChosen(Mnew_skill_ok& m);
    void timeChosen(Mnew_time_ok& m);
    void gameCancelled(Mnew_game_cancel&) { game_.close(); }
    void proposerCancelled(Mnew_proposer_cancel&) { proposer_.close(); }
    void skillCancelled(Mnew_skill_cancel&) { skill_.close(); }
    void timeCancelled(Mnew_time_cancel&) { time_.close(); }

    static const MessageRow<NewProposal> kMessages[];
    std::string club_;
    std::string opponent_;
    std::int32_t number_ = 0;
};
