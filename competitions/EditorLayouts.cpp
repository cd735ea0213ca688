// The four editors as tables: their pictures and buttons, their text widgets
// and range values with the roles each mode gives them, and their checks.

#include "competitions/CompetitionType.h"
#include "competitions/Editors.h"
#include "competitions/RecordFields.h"
#include "framework/Messages.h"

#include <array>

namespace {

using enum TextRole;

// The roles run create, edit, view. The name is typed in create mode, where it takes the first
// focus; in edit mode it is fixed and the focus starts in the prospectus. The password can be
// changed in both of those modes.
constexpr EditorText kClubTexts[] = {
    {"creator", false, Rect(228, 176, 185, 13), {Shown, Shown, Shown}},
    {"name", false, Rect(228, 208, 315, 13), {First, Shown, Shown}},
    {"prospectus", true, Rect(228, 241, 234, 48), {Editable, First, Shown}},
    {"password", false, Rect(484, 276, 111, 13), {Editable, Editable, Masked}},
};

// Ladders, leagues and knockouts share their texts but for the prospectus's height.
constexpr std::array<EditorText, 5> competitionTexts(std::int16_t prospectusHeight) {
    // The outer braces open the std::array and the inner ones the plain array inside it; because
    // the elements are braced lists themselves, one pair would not compile. In edit mode the focus
    // starts in the club, since creator, name and game are only shown there.
    return {{
        {"creator", false, Rect(306, 99, 185, 13), {Shown, Shown, Shown}},
        {"name", false, Rect(199, 123, 315, 13), {First, Shown, Shown}},
        {"club", false, Rect(176, 152, 315, 13), {Editable, First, Shown}},
        {"game", false, Rect(176, 181, 315, 13), {Editable, Shown, Shown}},
        {"prospectus", true, Rect(203, 210, 235, prospectusHeight), {Editable, Editable, Shown}},
    }};
}

// Named constants rather than calls inside the layouts: a layout holds a span, which does not own
// its elements, so these arrays must live as long as the layouts do.
constexpr auto kLadderTexts = competitionTexts(49);
constexpr auto kShortTexts = competitionTexts(39); // leagues and knockouts

// The widget's name and its record field are given apart because they can differ: the league's
// "divisions" widget holds the record's "numdiv". Widgets are looked up by the first, while the
// checks below read the record by the second.
constexpr EditorRange number(const char* name, const char* field, Rect r, std::int32_t value,
                             std::int32_t lowest, std::int32_t highest, bool fixedInEdit = false) {
    return {name, field, false, r, value, lowest, highest, fixedInEdit};
}
// One name serves as both widget and record field. The three zeros only fill the integer members,
// which a date does not use.
constexpr EditorRange date(const char* name, Rect r) {
    return {name, name, true, r, 0, 0, 0};
}

constexpr EditorRange kLadderRanges[] = {
    number("period", "period", Rect(396, 275, 26, 13), 10, 1, 10),
    number("challenge", "challenge", Rect(541, 182, 36, 13), 2, 1, 3),
    number("maxentry", "maxentry", Rect(541, 229, 36, 13), 25, 10, 25),
    number("drop", "drop", Rect(541, 277, 36, 13), 2, 1, 3),
};

// The trailing true keeps the number and size of the divisions as they were created. Within these
// limits even the smallest division with the most places passes the places check below: 2 * 4 = 8
// is less than 10.
constexpr EditorRange kLeagueRanges[] = {
    number("numgame", "numgame", Rect(214, 279, 38, 13), 1, 1, 4),
    number("length", "length", Rect(306, 279, 26, 13), 84, 1, 84),
    date("start", Rect(378, 279, 55, 13)),
    number("divisions", "numdiv", Rect(297, 309, 14, 13), 1, 1, 4, true),
    number("sizediv", "sizediv", Rect(546, 176, 26, 13), 25, 10, 25, true),
    number("places", "places", Rect(528, 225, 14, 13), 1, 1, 4),
    number("win", "win", Rect(472, 279, 14, 13), 3, 2, 5),
    number("draw", "draw", Rect(528, 279, 14, 13), 1, 1, 3),
    number("lose", "lose", Rect(584, 279, 14, 13), 0, 0, 1),
};

constexpr EditorRange kKnockoutRanges[] = {
    number("maxentry", "maxentry", Rect(541, 182, 36, 13), 16, 8, 32),
    number("length", "length", Rect(541, 229, 36, 13), 10, 7, 14),
    date("drawdate", Rect(531, 277, 56, 13)),
};

// A field the record lacks reads as an empty string, not null, so the first character can be
// tested directly. A missing field therefore fails the check, while a single space passes it.
bool named(const RecordView& r) {
    return r.text("name")[0] != '\0';
}
bool hasGame(const RecordView& r) {
    return r.text("game")[0] != '\0';
}

// Needed on creation only, because in edit mode the name is shown and not typed.
constexpr EditorCheck kClubChecks[] = {
    {true, named, "You must enter a club name"},
};

// The order decides which message appears when several checks fail, as the user is told the first
// failure. Values within kLadderRanges pass both distance checks: at most 3 against at least 10
// entries. These two also run in edit mode, where the values can still be stepped.
constexpr EditorCheck kLadderChecks[] = {
    {true, named, "You must enter a ladder name"},
    {true, hasGame, "You must enter a game name"},
    {false, [](const RecordView& r) { return r.number("challenge") < r.number("maxentry"); },
     "Challenge distance must be less than maximum no. of entries"},
    {false, [](const RecordView& r) { return r.number("drop") < r.number("maxentry"); },
     "Relegation distance must be less than maximum no. of entries"},
};

// Places counts twice: the promotion and the relegation places of a division.
constexpr EditorCheck kLeagueChecks[] = {
    {true, named, "You must enter a league name"},
    {true, hasGame, "You must enter a game name"},
    {false, [](const RecordView& r) { return 2 * r.number("places") < r.number("sizediv"); },
     "Promotion places + relegation places must be less than size of each division"},
    {false,
     [](const RecordView& r) {
         // The starting values win 3, draw 1, lose 0 pass, as 0 <= 1 and 1 < 3. Draw may equal
         // lose, so 3, 1, 1 passes too, but win 3 with draw 3 is refused.
         return r.number("lose") <= r.number("draw") && r.number("draw") < r.number("win");
     },
     "Win must be greater than draw and draw must be greater than or equal to loss"},
};

constexpr EditorCheck kKnockoutChecks[] = {
    {true, named, "You must enter a knockout name"},
    {true, hasGame, "You must enter a game name"},
};

// Continue has the same rectangle as Save here, while in the other three layouts it has that of
// Cancel. The empty span means that a club has no range values.
const EditorLayout kClub = {.name = "NewClub",
                            .table = TableClub,
                            .picture = "clubnd",
                            .at = Point(165, 140),
                            .save = Rect(258, 305, 99, 22),
                            .cancel = Rect(374, 305, 99, 22),
                            .cont = Rect(258, 305, 99, 22),
                            .texts = kClubTexts,
                            .ranges = {},
                            .checks = kClubChecks,
                            .created = "Club created",
                            .updated = "Club updated",
                            .endKind = Mnewclub_end::Kind};

const EditorLayout kLadder = {.name = "NewLadder",
                              .table = TableLadder,
                              .picture = "ladnd",
                              .at = Point(165, 0),
                              .save = Rect(258, 305, 99, 22),
                              .cancel = Rect(374, 305, 99, 22),
                              .cont = Rect(374, 305, 99, 22),
                              .texts = kLadderTexts,
                              .ranges = kLadderRanges,
                              .checks = kLadderChecks,
                              .created = "Ladder created",
                              .updated = "Ladder updated",
                              .endKind = Mnewladder_end::Kind,
                              .rangesInAnyMode = true};

const EditorLayout kLeague = {.name = "NewLeague",
                              .table = TableLeague,
                              .picture = "leand",
                              .at = Point(165, 0),
                              .save = Rect(358, 305, 99, 22),
                              .cancel = Rect(474, 305, 99, 22),
                              .cont = Rect(474, 305, 99, 22),
                              .texts = kShortTexts,
                              .ranges = kLeagueRanges,
                              .checks = kLeagueChecks,
                              .created = "League created",
                              .updated = "League updated",
                              .endKind = Mnewleague_end::Kind};

const EditorLayout kKnockout = {.name = "NewKnockout",
                                .table = TableKnockout,
                                .picture = "knocnd",
                                .at = Point(165, 0),
                                .save = Rect(258, 305, 99, 22),
                                .cancel = Rect(374, 305, 99, 22),
                                .cont = Rect(374, 305, 99, 22),
                                .texts = kShortTexts,
                                .ranges = kKnockoutRanges,
                                .checks = kKnockoutChecks,
                                .created = "Knockout created",
                                .updated = "Knockout updated",
                                .endKind = Mnewknockout_end::Kind};

} // namespace

// The four classes add nothing but the choice of a layout. The base keeps a reference to it, not a
// copy, so a layout must outlive its editors; these are constants that last for the whole program.
NewClub::NewClub(Address owner, int mode, const char* name)
    : CompetitionEditor(kClub, owner, mode, name) {}
NewLadder::NewLadder(Address owner, int mode, const char* name)
    : CompetitionEditor(kLadder, owner, mode, name) {}
NewLeague::NewLeague(Address owner, int mode, const char* name)
    : CompetitionEditor(kLeague, owner, mode, name) {}
NewKnockout::NewKnockout(Address owner, int mode, const char* name)
    : CompetitionEditor(kKnockout, owner, mode, name) {}

// The caller receives a plain pointer from new and must allow for null, the answer to a type
// outside the enum.
CompetitionEditor* makeEditor(int type, Address owner, int mode, const char* name) {
    switch (type) {
    case CLUB:
        return new NewClub(owner, mode, name);
    case LADDER:
        return new NewLadder(owner, mode, name);
    case LEAGUE:
        return new NewLeague(owner, mode, name);
    case KNOCKOUT:
        return new NewKnockout(owner, mode, name);
    default:
        return nullptr;
    }
}

std::int16_t editorEndKind(int type) {
    // Indexed by the type's value, so the order must follow CompetitionType: LEAGUE is 2 and finds
    // the third entry. Each entry must also match the endKind of that type's layout.
    static constexpr std::int16_t kEnds[kCompetitionTypes] = {
        Mnewclub_end::Kind, Mnewladder_end::Kind, Mnewleague_end::Kind, Mnewknockout_end::Kind};
    return type >= 0 && type < kCompetitionTypes ? kEnds[type] : 0;
}
