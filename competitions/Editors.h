#pragma once
// The record editors of the four competition types: NewClub, NewLadder,
// NewLeague and NewKnockout. One family: each works in one of three modes
// (create, edit, view), shows its record's fields as texts and range values
// and saves them with the type's checks; they differ only in the tables of
// their widgets and checks (EditorLayouts.cpp).

#include "competitions/CompetitionScreen.h"
#include "shell/MessageTable.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class Acreate;
class Afind;
class Aupdate;
class DataEntry;
class DateRangeField;
class Field;
class IntRangeField;
class Mmouse_lup;
class Mshow;
class RecordView;
class TextBox;

enum EditorMode : std::uint8_t { kCreateMode = 0, kEditMode = 1, kViewMode = 2 };

// How a text widget takes part in a mode: typed into (the first of them has
// the focus at first), only shown, or shown in the password font.
enum class TextRole : std::uint8_t { Editable, First, Shown, Masked };

struct EditorText {
    const char* name; // the widget's name and the record field it holds
    bool box;         // a TextBox (the prospectus) rather than a Field
    Rect rect;
    TextRole roles[3]; // create, edit, view
};

// A range value: stepped by its arrows in create mode; in edit mode the same
// unless `fixedInEdit`, which shows the range widget's own field without its
// arrows; in view mode a plain shown field.
struct EditorRange {
    const char* name;
    const char* field; // the record field
    bool date;         // a date stepped by days from today, else an integer
    Rect rect;
    std::int32_t value, lowest, highest; // integers only
    bool fixedInEdit = false;
};

// A check made before a save: the record passes it, or its text is shown.
struct EditorCheck {
    bool createOnly;
    bool (*holds)(const RecordView& record);
    const char* text;
};

struct EditorLayout {
    const char* name; // "NewClub": the traces
    int table;        // the record's table code
    const char* picture;
    Point at;
    Rect save, cancel, cont;
    std::span<const EditorText> texts;
    std::span<const EditorRange> ranges;
    std::span<const EditorCheck> checks;
    const char* created;
    const char* updated;
    std::int16_t endKind;
    bool rangesInAnyMode = false; // a mode outside 0-2 still gets the range widgets
};

class CompetitionEditor : public CompetitionScreen {
public:
    enum Row { Picture, Save, Cancel, Continue, Help, News, Parl, Quit, kFirstText };

    ~CompetitionEditor() override;

    int mode() const { return mode_; }
    const EditorLayout& layout() const { return layout_; }
    // The type's checks of a record about to be saved in `mode`: 1 to go on,
    // else 0 after telling the user the first that failed.
    int validate(const void* record, int mode) const;

    // The widgets of a text or range value, by the tables' names (null for none).
    Field* textField(const char* name) const;
    TextBox* textBox(const char* name) const;
    Field* rangeField(const char* name) const;
    IntRangeField* intRangeWidget(const char* name) const;
    DateRangeField* dateRangeWidget(const char* name) const;

protected:
    CompetitionEditor(const EditorLayout& layout, Address owner, int mode, const char* name);

    int handle(Message* m) override;

private:
    struct TextWidget {
        Field* field = nullptr;
        TextBox* box = nullptr;
    };
    struct RangeWidget {
        IntRangeField* ints = nullptr;
        DateRangeField* date = nullptr;
        Field* field = nullptr; // where the value's text is read and written
    };

    void show(Mshow&);
    void release(Mmouse_lup&);
    void found(Afind&);
    void created(Acreate&);
    void updated(Aupdate&);
    void save();
    void unexpected(const char* what) const;
    void buildWidgets();
    int textIndex(const char* name) const;
    int rangeIndex(const char* name) const;

    static const MessageRow<CompetitionEditor> kMessages[];
    const EditorLayout& layout_;
    int mode_;
    std::string key_;
    std::vector<TextWidget> texts_;
    std::vector<RangeWidget> ranges_;
    std::vector<std::unique_ptr<DateRangeField>> dates_;
    std::vector<std::unique_ptr<DataEntry>> entries_;
};

class NewClub : public CompetitionEditor {
public:
    NewClub(Address owner, int mode, const char* name);
};
class NewLadder : public CompetitionEditor {
public:
    NewLadder(Address owner, int mode, const char* name);
};
class NewLeague : public CompetitionEditor {
public:
    NewLeague(Address owner, int mode, const char* name);
};
class NewKnockout : public CompetitionEditor {
public:
    NewKnockout(Address owner, int mode, const char* name);
};

// The editor of a competition type (CompetitionType), and its end message.
CompetitionEditor* makeEditor(int type, Address owner, int mode, const char* name);
std::int16_t editorEndKind(int type);
