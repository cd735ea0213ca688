/*
 * Looks up a screen's widgets by name so that tests need not know which list holds them. The lists
 * are searched in a fixed order and the first match wins. A name that is not found gives null,
 * except in textOf(), which turns it into a text.
 */
#pragma once
// A screen's widgets found by name in its panel lists, for the screens' tests.

#include "framework/PtrVector.h"
#include "ui/Button.h"
#include "ui/DataEntry.h"
#include "ui/Field.h"
#include "ui/Panel.h"
#include "ui/RangeField.h"
#include "ui/ScrollBox.h"
#include "ui/TextBox.h"

#include <cstring>
#include <string>

// A screen's widgets by name, from whichever of its panel lists holds them.
inline Field* fieldNamed(Panel& p, const char* name) {
    for (Field* f : p.fields)
        if (std::strcmp(f->name, name) == 0) return f;
    for (Field* f : p.shownFields)
        if (std::strcmp(f->name, name) == 0) return f;
    // A data entry holds its widget without a type, so the entry's type is checked before the
    // cast.
    for (PtrVectorOf<DataEntry>* list : {&p.entries, &p.shownEntries})
        for (DataEntry* e : *list)
            if (e->type == DataEntry::kField &&
                std::strcmp(static_cast<Field*>(e->widget)->name, name) == 0)
                return static_cast<Field*>(e->widget);
    // Range and month widgets wrap a field; the name compared is that field's.
    for (IntRangeField* r : p.intRangeFields)
        if (std::strcmp(r->field->name, name) == 0) return r->field;
    for (MonthConstField* r : p.monthConstFields)
        if (std::strcmp(r->field->name, name) == 0) return r->field;
    return nullptr;
}
inline std::string textOf(Panel& p, const char* name) {
    Field* f = fieldNamed(p, name);
    // A missing field gives a text of its own, so a comparison fails readably and differs from an
    // empty field.
    return f != nullptr ? f->GetText() : "(no field)";
}
inline TextBox* textBoxNamed(Panel& p, const char* name) {
    for (PtrVectorOf<DataEntry>* list : {&p.entries, &p.shownEntries})
        for (DataEntry* e : *list)
            if (e->type == DataEntry::kTextBox &&
                std::strcmp(static_cast<TextBox*>(e->widget)->name, name) == 0)
                return static_cast<TextBox*>(e->widget);
    for (TextBox* t : p.textBoxes)
        if (std::strcmp(t->name, name) == 0) return t;
    return nullptr;
}
inline ScrollBox* listNamed(Panel& p, const char* name) {
    for (ScrollBox* b : p.scrollBoxes)
        if (std::strcmp(b->name, name) == 0) return b;
    return nullptr;
}
// Takes a list instead of a panel, so the caller picks which buttons to search.
inline Button* buttonNamed(PtrVectorOf<Button>& list, const char* name) {
    for (Button* b : list)
        if (std::strcmp(b->name, name) == 0) return b;
    return nullptr;
}
