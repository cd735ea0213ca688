/*
 * Forwards each call to the Field or TextBox behind an untyped pointer, chosen by the type tag.
 * The tag must match the object, because the casts check nothing. A tag of neither kind writes a
 * trace line and gives a fixed result: 0 from the drawing and focus calls, (-1, -1) from HitTest,
 * and 1 from NewChar.
 */
#include "ui/DataEntry.h"

#include "ui/Field.h"
#include "ui/Keyboard.h"
#include "ui/TextBox.h"
#include "ui/ToolkitHooks.h"

#include <string>

void DataEntry::unexpected(const char* text) const {
    // The tag is an 8-bit integer; to_string promotes it, so a tag of 2 is traced as the digit 2
    // and not as a control character.
    toolkitTraceLine((std::string(text) + std::to_string(type)).c_str());
}

int DataEntry::Render() {
    if (type == kField) return field()->Show();
    if (type == kTextBox) return box()->Show();
    unexpected("DataEntry::Render - unexpected type ");
    return 0;
}

void DataEntry::HaltRender() {
    if (type == kField)
        field()->HaltRender();
    else if (type == kTextBox)
        box()->HaltRender();
    else
        unexpected("DataEntry::HaltRender - unexpected type ");
}

Point DataEntry::HitTest(Point screen) {
    if (type == kField) return field()->HitPoint(screen);
    if (type == kTextBox) return box()->HitPoint(screen);
    unexpected("DataEntry::HitTest - unexpected type ");
    return Point(-1, -1);
}

int DataEntry::Focus(Point local) {
    if (type == kField) return field()->FocusAt(local);
    if (type == kTextBox) return box()->FocusAt(local);
    unexpected("DataEntry::Focus(point) - unexpected type ");
    return 0;
}

int DataEntry::FocusOff() {
    if (type == kField) return field()->SetFocus(0);
    if (type == kTextBox) return box()->Focus(-1);
    unexpected("DataEntry::FocusOff - unexpected type ");
    return 0;
}

int DataEntry::FocusOn() {
    if (type == kField) return field()->SetFocus(1);
    if (type == kTextBox) return box()->Focus(0);
    unexpected("DataEntry::FocusOn - unexpected type ");
    return 0;
}

int DataEntry::NewChar(int k, int* consumed) {
    *consumed = 1;
    if (type == kField) {
        // Enter never reaches the Field; result 1 with *consumed 0 tells the caller that nothing
        // failed but the key is still to be handled.
        if (k == key::Enter) {
            *consumed = 0;
            return 1;
        }
        return field()->NewChar(k);
    }
    if (type == kTextBox) return box()->NewChar(k, consumed, 0);
    unexpected("DataEntry::NewChar - unexpected type ");
    return 1;
}
