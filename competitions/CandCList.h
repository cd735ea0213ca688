#pragma once
// The result list of one competition search: the clubs, ladders, leagues or
// knockouts the user belongs to (Member) or not (NonMember). From the
// selected line the user joins or leaves (a club with a password of another
// creator asks for it first), opens the record in its editor, or opens its
// member, ranking, division or draw table.

#include "competitions/CompetitionScreen.h"
#include "competitions/CompetitionType.h"
#include "shell/ChildSlot.h"
#include "shell/MessageTable.h"

#include <cstdint>
#include <string>
#include <vector>

class Aclose;
class Acreate;
class Adelete;
class Anext;
class Aopen;
class CompetitionEditor;
class CompetitionTable;
class GetPassword;
class Mcandclist_details;
class Mcandclist_join;
class Mcandclist_leave;
class Mcandclist_table;
class Mgetpassword_cancel;
class Mmouse_lup;
class Mshow;
class ScrollBox;

class CandCList : public CompetitionScreen {
public:
    enum Row {
        Picture,
        Continue,
        Join,
        Leave,
        Members,
        Table,
        Draw,
        Details,
        Up,
        Down,
        Names,
        Help,
        News,
        Parl
    };

    // What the list keeps of each line besides its name. Only the texts of
    // the list's type are filled; the rest stay empty or 0.
    struct Line {
        std::string creator;
        std::string game;     // ladders, leagues, knockouts
        std::string password; // clubs
        int distance = 0;     // ladders: the challenge distance
        int divisions = 0;    // leagues: the number of divisions
    };

    CandCList(Address owner, int type, int membership);
    ~CandCList() override;

    // The browser type, file id and texts of a competition type.
    struct Kind {
        std::uint8_t browserType;
        int fid;
        int table;             // the competition record's table code
        int memberTable;       // its membership record's table code
        const char* nameField; // the membership record's name field
        const char* noneFound;
        const char* noneSelected;
        const char* joined;
        const char* left;
        int tableButton;
    };
    static const Kind kKinds[kCompetitionTypes];

    ScrollBox* names() const;
    const std::vector<Line>& lines() const { return lines_; }
    GetPassword* prompt() const { return password_.get(); }
    CompetitionTable* table(int type) const;
    CompetitionEditor* editor(int type) const;

    // The list's check of a join (0) or leave (1): every request is accepted.
    static int validate(int type, int leave);

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void opened(Aopen&);
    void next(Anext&);
    void closed(Aclose&);
    void release(Mmouse_lup&);
    void join(Mcandclist_join&);
    void leave(Mcandclist_leave&);
    void created(Acreate&);
    void deleted(Adelete&);
    void openTable(Mcandclist_table&);
    void details(Mcandclist_details&);
    void promptCancelled(Mgetpassword_cancel&);

    // The selected line, or -1 after telling the user that none is.
    int selection() const;
    // The join or leave of the selected line: pxCreate or pxDelete of its
    // membership record.
    void requestMembership(bool leaving);
    // A join's (1-4) or leave's (5-8) answer: the line goes.
    void answered(bool leaving, const char* kindName);

    static const MessageRow<CandCList> kMessages[];
    int type_;
    int membership_;
    const Kind* kind_; // null for a type outside the table
    std::vector<Line> lines_;
    int selectedRow_ = -1;
    ChildSlot<CompetitionTable> tables_[kCompetitionTypes];
    ChildSlot<CompetitionEditor> editors_[kCompetitionTypes];
    ChildSlot<GetPassword> password_;
};
