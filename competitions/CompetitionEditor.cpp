/*
 * Shows one competition record as a form to create, edit or view, with the texts, ranges, checks
 * and messages taken from an EditorLayout. The constructor builds the widgets for the mode; show()
 * then fills in the creator or asks the service for the record named by key_, and found() puts the
 * answer into the widgets. save() gathers the widgets into a record, runs validate() and sends it.
 * texts_ and ranges_ run parallel to the layout's lists, and the pending request state tells the
 * answer handlers what was asked for.
 */
#include "competitions/Editors.h"

#include "competitions/RecordFields.h"
#include "framework/Messages.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "ui/DataEntry.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/RangeField.h"
#include "ui/TextBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The request states: the find of edit mode holds the screen too, so nothing
// is saved over a record that has not arrived.
constexpr std::uint8_t kCreating = 1, kUpdating = 2, kFinding = 3;

bool validMode(int mode) {
    return mode >= kCreateMode && mode <= kViewMode;
}

// First counts as editable too; it differs only in that buildWidgets() also gives it the focus.
PanelList listOf(TextRole role) {
    return role == TextRole::Editable || role == TextRole::First ? PanelList::Entries
                                                                 : PanelList::ShownEntries;
}

} // namespace

const MessageRow<CompetitionEditor> CompetitionEditor::kMessages[] = {
    on<&CompetitionEditor::show>(),    on<&CompetitionEditor::release, Then::Standard>(),
    on<&CompetitionEditor::found>(),   on<&CompetitionEditor::created>(),
    on<&CompetitionEditor::updated>(),
};

CompetitionEditor::CompetitionEditor(const EditorLayout& layout, Address owner, int mode,
                                     const char* name)
    : CompetitionScreen(owner, {.name = layout.name, .answers = true}), layout_(layout),
      mode_(mode), key_(name != nullptr ? name : "") {
    buildWidgets();
}

CompetitionEditor::~CompetitionEditor() = default;

void CompetitionEditor::unexpected(const char* what) const {
    traceLine((std::string(layout_.name) + what).c_str());
}

// Works in two passes: first all rows are collected and handed to build(), then the finished
// widgets are fetched by row number into texts_ and ranges_. The texts are fetched from kFirstText
// + i, so they must follow the fixed rows directly and in layout order; a new fixed row shifts
// them and kFirstText must move with it.
void CompetitionEditor::buildWidgets() {
    bool offered = validMode(mode_);
    bool viewing = mode_ == kViewMode;
    PanelList editing = offered && !viewing ? PanelList::Buttons : PanelList::None;
    std::vector<WidgetRow> rows = {
        ::overlay(layout_.picture, layout_.at.x, layout_.at.y),
        ::button("save", layout_.save, "bsaveup", editing),
        ::button("cancel", layout_.cancel, "bcancup", editing),
        ::button("continue", layout_.cont, "bcontup",
                 viewing ? PanelList::Buttons : PanelList::None),
        ::common("help", Offer::Active),
        ::common("news", Offer::Active),
        ::common("parl", Offer::Active),
        ::common("quit", Offer::Grey),
    };
    if (!offered) unexpected(": unexpected case (buttons)");

    for (int i = 0; i < int(layout_.texts.size()); ++i) {
        const EditorText& t = layout_.texts[std::size_t(i)];
        // The mode is the index into roles, so roles may be read only when the mode is valid.
        TextRole role = offered ? t.roles[mode_] : TextRole::Shown;
        PanelList list = offered ? listOf(role) : PanelList::None;
        std::uint8_t flags = role == TextRole::First ? kFocused : 0;
        if (t.box)
            rows.push_back(::textBox(t.name, t.rect, list, flags));
        else
            rows.push_back(::field(t.name, t.rect, list,
                                   role == TextRole::Masked ? FontName::Password : FontName::Normal,
                                   flags));
    }
    if (!offered) unexpected(": unexpected case (fields)");

    // Range values: in view mode plain fields; otherwise range widgets, the
    // dates made below (the rows know no dates).
    bool ranges = offered || layout_.rangesInAnyMode;
    if (!ranges) unexpected(": unexpected case (integer and date range fields)");
    // Remembers the row of each range, because dates take no row and the numbering has gaps. With
    // 8 fixed rows and 4 texts, the ranges integer, date, integer get 12, -1 and 13 in an editable
    // mode; in view mode all three are plain fields at 12, 13 and 14.
    std::vector<int> rangeRows(std::size_t(int(layout_.ranges.size())), -1);
    for (int i = 0; ranges && i < int(layout_.ranges.size()); ++i) {
        const EditorRange& r = layout_.ranges[std::size_t(i)];
        rangeRows[std::size_t(i)] = int(rows.size());
        if (viewing) {
            rows.push_back(::field(r.name, r.rect, PanelList::ShownEntries));
        } else if (!r.date) {
            WidgetRow row = ::intRange(r.name, r.rect, r.value, r.lowest, r.highest);
            if (r.fixedInEdit && mode_ == kEditMode) row.list = PanelList::None;
            rows.push_back(row);
        } else {
            rangeRows[std::size_t(i)] = -1;
        }
    }
    build(rows.data(), int(rows.size()));

    for (int i = 0; i < int(layout_.texts.size()); ++i) {
        TextWidget w;
        if (layout_.texts[std::size_t(i)].box)
            w.box = Screen::textBox(kFirstText + i);
        else
            w.field = field(kFirstText + i);
        texts_.push_back(w);
    }
    // Sized even when no range widgets are made, so that an index from the layout stays valid and
    // simply yields null pointers.
    ranges_.resize(std::size_t(int(layout_.ranges.size())));
    for (int i = 0; ranges && i < int(layout_.ranges.size()); ++i) {
        const EditorRange& r = layout_.ranges[std::size_t(i)];
        RangeWidget& w = ranges_[std::size_t(i)];
        int row = rangeRows[std::size_t(i)];
        if (viewing) {
            w.field = field(row);
        } else if (!r.date) {
            w.ints = intRange(row);
            w.field = w.ints->field;
            // Its row was kept out of the panel's lists above, so the field now gets an entry
            // among the shown ones: the value can be read in edit mode but not changed. entries_
            // owns that entry.
            if (r.fixedInEdit && mode_ == kEditMode) {
                entries_.push_back(std::make_unique<DataEntry>(w.field));
                shownEntries.append(entries_.back().get());
            }
        } else {
            // dates_ owns the widget, while ranges_ and dateRangeFields keep plain pointers to it.
            // Growing dates_ moves only the owning pointers, so the plain ones stay valid.
            dates_.push_back(std::unique_ptr<DateRangeField>(new_DateRangeField(
                r.name, displayContext->fullFrame, r.rect, displayContext->normalFont,
                displayContext->textCursor, "TODAY", "TODAY", nullptr)));
            w.date = dates_.back().get();
            w.field = w.date->field;
            dateRangeFields.append(w.date);
        }
    }
}

int CompetitionEditor::textIndex(const char* name) const {
    for (int i = 0; i < int(layout_.texts.size()); ++i)
        if (std::strcmp(layout_.texts[std::size_t(i)].name, name) == 0) return i;
    return -1;
}

int CompetitionEditor::rangeIndex(const char* name) const {
    for (int i = 0; i < int(layout_.ranges.size()); ++i)
        if (std::strcmp(layout_.ranges[std::size_t(i)].name, name) == 0) return i;
    return -1;
}

Field* CompetitionEditor::textField(const char* name) const {
    int i = textIndex(name);
    return i >= 0 ? texts_[std::size_t(i)].field : nullptr;
}

TextBox* CompetitionEditor::textBox(const char* name) const {
    int i = textIndex(name);
    return i >= 0 ? texts_[std::size_t(i)].box : nullptr;
}

Field* CompetitionEditor::rangeField(const char* name) const {
    int i = rangeIndex(name);
    return i >= 0 ? ranges_[std::size_t(i)].field : nullptr;
}

IntRangeField* CompetitionEditor::intRangeWidget(const char* name) const {
    int i = rangeIndex(name);
    return i >= 0 ? ranges_[std::size_t(i)].ints : nullptr;
}

DateRangeField* CompetitionEditor::dateRangeWidget(const char* name) const {
    int i = rangeIndex(name);
    return i >= 0 ? ranges_[std::size_t(i)].date : nullptr;
}

int CompetitionEditor::handle(Message* m) {
    // Errors are taken first, so a refused find, create or update ends its request before the
    // table sees the message.
    if (answerFailed(m)) return 1;
    return runMessageTable(this, kMessages, m);
}

void CompetitionEditor::show(Mshow&) {
    showPictures();
    redraw();
    switch (mode_) {
    case kCreateMode:
        if (Field* f = textField("creator")) f->SetText(nickname());
        break;
    case kEditMode:
    case kViewMode: {
        AnyRecord record;
        RecordEdit r(layout_.table, &record);
        r.setText("name", key_.c_str());
        int result = pxFind(layout_.table, &record);
        // Edit mode registers the find as a pending request, which found() must end. View mode has
        // no Save button to hold back, so it only shows the wait cursor, and only if the call went
        // out.
        if (mode_ == kEditMode)
            awaitAnswer(result, kFinding);
        else if (sent(result))
            setCursor(kCursorWait);
        break;
    }
    default:
        unexpected("::service: Mshow unexpected case");
        break;
    }
}

void CompetitionEditor::release(Mmouse_lup&) {
    int row = pressed({Help, News, Parl, Save, Cancel, Continue});
    if (requestCommonPage(row)) return;
    if (row == Save)
        save();
    else if (row == Cancel || row == Continue)
        postKind(layout_.endKind);
}

void CompetitionEditor::save() {
    AnyRecord record;
    RecordEdit r(layout_.table, &record);
    for (int i = 0; i < int(layout_.texts.size()); ++i) {
        const TextWidget& w = texts_[std::size_t(i)];
        if (w.box != nullptr) {
            // The buffer is zeroed and three bytes larger than the limit given to GetText, so the
            // strlen below finds an end even when the text fills the limit.
            char text[sizeof record.club.prospectus + 2] = {};
            w.box->GetText(text, int(sizeof record.club.prospectus) - 1);
            // The box's empty last lines are no part of the text.
            std::size_t n = std::strlen(text);
            // Works backwards from the end: "Hi\n\n" shrinks from 4 characters to 2, while line
            // breaks inside the text stay.
            while (n > 0 && text[n - 1] == '\n')
                text[--n] = '\0';
            r.setText(layout_.texts[std::size_t(i)].name, text);
        } else {
            r.setText(layout_.texts[std::size_t(i)].name, w.field->GetText());
        }
    }
    // Set after the loop over the texts, so the current nickname replaces whatever a creator field
    // on the form contains.
    r.setText("creator", nickname());
    r.setNumber("managed", 'N');
    for (int i = 0; i < int(layout_.ranges.size()); ++i) {
        const RangeWidget& w = ranges_[std::size_t(i)];
        // A range without a widget counts as empty text, and atoi turns empty or non-numeric text
        // into 0, so it is up to the layout's checks to refuse a 0 that is not allowed.
        const char* text = w.field != nullptr ? w.field->GetText() : "";
        if (layout_.ranges[std::size_t(i)].date)
            r.setText(layout_.ranges[std::size_t(i)].field, text); // the first 8 characters
        else
            r.setNumber(layout_.ranges[std::size_t(i)].field, std::atoi(text));
    }
    if (validate(&record, mode_) == 0) return;
    switch (mode_) {
    case kCreateMode:
        awaitAnswer(pxCreate(layout_.table, &record), kCreating);
        break;
    case kEditMode:
        awaitAnswer(pxUpdate(layout_.table, &record), kUpdating);
        break;
    default:
        unexpected("::service: savebt unexpected case");
        break;
    }
}

// Goes through the layout's checks in order and stops at the first that fails, so the user sees
// one message at a time and the order of the checks decides which. Checks marked createOnly are
// skipped in the other modes. Returns 1 when the record may be sent, 0 after a report.
int CompetitionEditor::validate(const void* record, int mode) const {
    RecordView r(layout_.table, record);
    for (int i = 0; i < int(layout_.checks.size()); ++i) {
        const EditorCheck& c = layout_.checks[std::size_t(i)];
        if (c.createOnly && mode != kCreateMode) continue;
        if (c.holds(r)) continue;
        report(c.text, 1);
        return 0;
    }
    return 1;
}

void CompetitionEditor::found(Afind& m) {
    // Another table's answer (a CV looked up meanwhile) is not this record.
    const RecordTableRow* row = tableByCode(layout_.table);
    if (std::strcmp(m.table.text(), row->name) != 0) return passOn(&m);
    // In view mode no find was registered as pending, so there is no request to end, only the
    // cursor to put back.
    if (pending() == kFinding) endRequest();
    setCursor(kCursorPointer);
    const void* record = recordOfAnswer(m.table.text(), m.record);
    if (record == nullptr) return;
    RecordView r(layout_.table, record);
    for (int i = 0; i < int(layout_.texts.size()); ++i) {
        const TextWidget& w = texts_[std::size_t(i)];
        const char* text = r.text(layout_.texts[std::size_t(i)].name);
        if (w.box != nullptr)
            w.box->SetText(text);
        else
            w.field->SetText(text);
    }
    for (int i = 0; i < int(layout_.ranges.size()); ++i) {
        const EditorRange& range = layout_.ranges[std::size_t(i)];
        const RangeWidget& w = ranges_[std::size_t(i)];
        if (w.field == nullptr) continue;
        if (range.date) {
            // strncpy adds no terminator when it copies all 8 characters; the ninth byte, zeroed
            // here, ends the string.
            char date[9] = {};
            std::strncpy(date, r.text(range.field), 8);
            // In edit mode the date goes through its range widget, which returns the text to show;
            // otherwise the 8 characters are shown as stored. Numbers below are treated the same
            // way with setValue().
            w.field->SetText(mode_ == kEditMode && w.date ? w.date->setDate(date) : date);
        } else {
            std::int32_t v = r.number(range.field);
            // Just large enough for the longest 32-bit value: "-2147483648" has 11 characters,
            // plus the terminator.
            char text[12];
            std::snprintf(text, sizeof text, "%d", int(v));
            w.field->SetText(mode_ == kEditMode && w.ints ? w.ints->setValue(v) : text);
        }
    }
}

void CompetitionEditor::created(Acreate&) {
    // Only an answer to this editor's own create is reported; one that arrives in any other state
    // is traced and dropped, and leaves the pending request alone.
    if (pending() != kCreating) return unexpected("::service: acreate unexpected case");
    report(layout_.created, 0);
    endRequest();
}

void CompetitionEditor::updated(Aupdate&) {
    if (pending() != kUpdating) return unexpected("::service: aupdate unexpected case");
    report(layout_.updated, 0);
    endRequest();
}
