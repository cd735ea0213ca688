#pragma once
// The entry to clubs, ladders, leagues and knockouts, over the board's filter
// panel: the kind of competition and the membership to search for (each
// changed through its chooser), the search, which opens the result list, and
// the editor of a new competition of the chosen kind.

#include "competitions/CompetitionScreen.h"
#include "competitions/CompetitionType.h"
#include "shell/ChildSlot.h"
#include "shell/MessageTable.h"

class CandCList;
class CompetitionEditor;
class FilterComp;
class FilterMember;
class Mcandclist_ok;
class Mclubs_dosearch;
class Mclubs_filtercomp;
class Mclubs_filtermember;
class Mclubs_new;
class Mfilter_comp_cancel;
class Mfilter_comp_ok;
class Mfilter_member_cancel;
class Mfilter_member_ok;
class Mkey;
class Mmouse_lup;
class Mshow;

class Clubs : public CompetitionScreen {
public:
    enum Row {
        Picture,
        DoSearch,
        Notice,
        New,
        CompArrow,
        MemberArrow,
        Help,
        News,
        Parl,
        Comp,
        Membership
    };

    explicit Clubs(Address owner);
    ~Clubs() override;

    CompetitionType type() const { return type_; }
    MembershipType membership() const { return membership_; }
    CandCList* list() const { return list_.get(); }
    CompetitionEditor* editor(int type) const;
    FilterComp* compChooser() const { return filterComp_.get(); }
    FilterMember* memberChooser() const { return filterMember_.get(); }

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void release(Mmouse_lup&);
    void key(Mkey&);
    void search(Mclubs_dosearch&);
    void chooseComp(Mclubs_filtercomp&);
    void chooseMember(Mclubs_filtermember&);
    void create(Mclubs_new&);
    void listDone(Mcandclist_ok&);
    void compChosen(Mfilter_comp_ok&);
    void compCancelled(Mfilter_comp_cancel&);
    void memberChosen(Mfilter_member_ok&);
    void memberCancelled(Mfilter_member_cancel&);

    static const MessageRow<Clubs> kMessages[];
    CompetitionType type_ = CLUB;
    MembershipType membership_ = Member;
    ChildSlot<FilterComp> filterComp_;
    ChildSlot<FilterMember> filterMember_;
    ChildSlot<CandCList> list_;
    ChildSlot<CompetitionEditor> editors_[kCompetitionTypes];
};
