#pragma once
// The search form of the notice board: the four filter texts, each changed
// through its chooser, and the search that sends the board the key, the
// texts and the club flag.

#include "screens/board/ChooserPanel.h"
#include "screens/board/GameChooser.h"
#include "screens/board/ProposerChooser.h"
#include "screens/board/SearchKey.h"
#include "screens/board/SkillChooser.h"
#include "screens/board/TimeChooser.h"
#include "shell/MessageTable.h"

#include <cstdint>

class Mfilter_game_cancel;
class Mfilter_game_ok;
class Mfilter_proposer_cancel;
class Mfilter_proposer_ok;
class Mfilter_skill_cancel;
class Mfilter_skill_ok;
class Mfilter_time_cancel;
class Mfilter_time_ok;
class Mmouse_lup;
class Mshow;

class BaseFilter : public ChooserPanel<FilterGame, FilterProposer, FilterSkill, FilterTime> {
public:
    BaseFilter(Address owner, const char* game, const char* proposer, const char* time,
               const char* skill, std::int32_t clubFlag);

    const SearchKey& filter() const { return key_; }

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&) { showPanel(); }
    void release(Mmouse_lup&);
    void search();
    void gameChosen(Mfilter_game_ok& m);
    void proposerChosen(Mfilter_proposer_ok& m);
    void skillChosen(Mfilter_skill_ok& m);
    void timeChosen(Mfilter_time_ok& m);
    void gameCancelled(Mfilter_game_cancel&) { game_.close(); }
    void proposerCancelled(Mfilter_proposer_cancel&) { proposer_.close(); }
    void skillCancelled(Mfilter_skill_cancel&) { skill_.close(); }
    void timeCancelled(Mfilter_time_cancel&) { time_.close(); }

    static const MessageRow<BaseFilter> kMessages[];
    SearchKey key_;
};
