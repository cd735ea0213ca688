/*
 * Spreads mouse, key and state messages over lists of widgets. service picks the handler by
 * message kind: mouseDown presses buttons and arrows and sets the focus, mouseUp carries out the
 * steps of pressed arrows, and keyPressed sends keys to the focus that mouseDown chose. Fields,
 * text boxes and data entries each have their own focus pointer, which must point into the
 * matching list. grey and restore switch the panel off and on again. MousePanel adds a port on a
 * mouse router, held until stop or destruction.
 */
#include "ui/Panel.h"

#include "framework/Message.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "ui/Button.h"
#include "ui/DataEntry.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/Keyboard.h"
#include "ui/ListBox.h"
#include "ui/RangeField.h"
#include "ui/ScrollBox.h"
#include "ui/Slider.h"
#include "ui/TextBox.h"
#include "ui/ToolkitHooks.h"

#include <ostream>
#include <sstream>

namespace {

// Compares addresses, not contents. A result of -1 tells keyPressed that its focus pointer is not
// in the list.
template <typename T>
int32_t indexOf(const PtrVectorOf<T>& list, const T* item) {
    for (int32_t i = 0; i < list.count(); ++i)
        if (list.at(i) == item) return i;
    return -1;
}

bool isNext(int k) {
    return k == key::Tab || k == key::Down;
}
bool isPrevious(int k) {
    return k == key::Up || k == key::ShiftTab;
}

// Wraps at both ends: index 0 with step -1 in a list of 4 gives -1, then -1 + 4 = 3. The list must
// not be empty, because its count is the divisor; keyPressed has found the index in it just
// before.
template <typename T>
T* neighbour(const PtrVectorOf<T>& list, int32_t index, int step) {
    int32_t n = list.count();
    return list.at(((index + step) % n + n) % n);
}

bool hit(Button* b, Point p) {
    return b->HitTest(p) != 0;
}

// Presses the first arrow hit in the list (right before left).
template <typename T>
void pressArrow(PtrVectorOf<T>& list, Point p) {
    // Returning at the first hit means that one click presses at most one arrow in a list.
    for (int32_t i = 0; i < list.count(); ++i) {
        T* r = list.at(i);
        if (hit(r->right, p)) {
            r->right->SetState(kButtonDown);
            return;
        }
        if (hit(r->left, p)) {
            r->left->SetState(kButtonDown);
            return;
        }
    }
}

// Steps the first range field with a pressed arrow.
template <typename T>
void stepPressed(PtrVectorOf<T>& list) {
    for (int32_t i = 0; i < list.count(); ++i) {
        T* r = list.at(i);
        if (r->left->GetState() == kButtonDown) {
            r->field->SetText(r->Prev());
            // Put back up so that the next release does not step the field again.
            r->left->SetState(kButtonUp);
            return;
        }
        if (r->right->GetState() == kButtonDown) {
            r->field->SetText(r->Next());
            r->right->SetState(kButtonUp);
            return;
        }
    }
}

// Sliding off a pressed arrow cancels it, because stepPressed then finds it up and makes no step.
template <typename T>
void releaseArrowsOff(PtrVectorOf<T>& list, Point p) {
    for (int32_t i = 0; i < list.count(); ++i) {
        T* r = list.at(i);
        if (r->right->GetState() == kButtonDown && !hit(r->right, p)) r->right->SetState(kButtonUp);
        if (r->left->GetState() == kButtonDown && !hit(r->left, p)) r->left->SetState(kButtonUp);
    }
}

// With onlyIfNotUp set, arrows that are already up get no SetState call.
template <typename T>
void setArrows(PtrVectorOf<T>& list, std::int8_t state, bool onlyIfNotUp) {
    for (int32_t i = 0; i < list.count(); ++i) {
        T* r = list.at(i);
        for (Button* b : {r->left, r->right})
            if (!onlyIfNotUp || b->GetState() != kButtonUp) b->SetState(state);
    }
}

template <typename T>
void renderAll(PtrVectorOf<T>& list) {
    for (int32_t i = 0; i < list.count(); ++i)
        list.at(i)->Render();
}

template <typename T>
void showAll(PtrVectorOf<T>& list) {
    for (int32_t i = 0; i < list.count(); ++i)
        list.at(i)->Show();
}

template <typename T>
void haltAll(PtrVectorOf<T>& list) {
    for (int32_t i = 0; i < list.count(); ++i)
        list.at(i)->HaltRender();
}

void radio(PtrVectorOf<Button>& group, Point p) {
    int32_t chosen = -1;
    for (int32_t i = 0; i < group.count() && chosen < 0; ++i)
        if (hit(group.at(i), p)) chosen = i;
    // A click outside the group keeps the present choice.
    if (chosen < 0) return;
    for (int32_t i = 0; i < group.count(); ++i)
        group.at(i)->SetState(i == chosen ? kButtonDown : kButtonUp);
}

} // namespace

Panel::Panel() : Process(nullptr) {}

Panel::~Panel() = default;

// Later lists are drawn after earlier ones, so the order decides what ends up on top where widgets
// overlap.
void Panel::redraw() {
    showAll(buttons);
    showAll(radioGroup1);
    showAll(radioGroup2);
    showAll(toggles);
    showAll(fields);
    showAll(shownFields);
    showAll(textBoxes);
    renderAll(entries);
    renderAll(shownEntries);
    showAll(listBoxes);
    showAll(scrollBoxes);
    showAll(sliders);
    renderAll(intRangeFields);
    renderAll(monthConstFields);
    renderAll(dateRangeFields);
}

// The kind alone justifies each cast, so a case must pair a Kind with its own message type. Other
// messages are traced and otherwise ignored.
void Panel::service(Message* m) {
    switch (m->kind()) {
    case Mmouse_ldown::Kind: {
        auto* d = static_cast<Mmouse_ldown*>(m);
        mouseDown(Point(d->x, d->y));
        break;
    }
    case Mmouse_lup::Kind:
        mouseUp();
        break;
    case Mmouse_move::Kind: {
        auto* mv = static_cast<Mmouse_move*>(m);
        mouseMove(Point(mv->x, mv->y));
        break;
    }
    case Mkey::Kind:
        keyPressed(static_cast<Mkey*>(m)->key);
        break;
    case Mgrey::Kind:
        grey();
        break;
    case Mrestore::Kind:
        restore();
        break;
    default: {
        std::ostringstream line;
        line << "Panel::service got unexpected message: ";
        printMessage(line, *m);
        toolkitTraceLine(line.str().c_str());
        break;
    }
    }
}

// Tests the kinds of widget one after another with no exit between them. A click that misses
// matters too, since it takes the focus away.
void Panel::mouseDown(Point p) {
    for (int32_t i = 0; i < buttons.count(); ++i) {
        if (hit(buttons.at(i), p)) {
            buttons.at(i)->SetState(kButtonDown);
            break;
        }
    }
    // There is no break here, unlike for the buttons above: each toggle under the point flips.
    for (int32_t i = 0; i < toggles.count(); ++i) {
        Button* b = toggles.at(i);
        if (hit(b, p)) b->SetState(b->GetState() == kButtonUp ? kButtonDown : kButtonUp);
    }
    radio(radioGroup1, p);
    radio(radioGroup2, p);

    // The focus is worked out anew for each click. FocusAt goes to all fields, with (-1, -1) for a
    // miss, so the one that had the focus hears of its loss; if several are hit, focusField is the
    // last. Text boxes and data entries follow the same pattern.
    focusField = nullptr;
    for (int32_t i = 0; i < fields.count(); ++i) {
        Field* f = fields.at(i);
        Point local = f->HitPoint(p);
        if (local != Point(-1, -1)) focusField = f;
        f->FocusAt(local);
    }
    focusTextBox = nullptr;
    for (int32_t i = 0; i < textBoxes.count(); ++i) {
        TextBox* t = textBoxes.at(i);
        Point local = t->HitPoint(p);
        if (local != Point(-1, -1)) focusTextBox = t;
        t->FocusAt(local);
    }
    focusEntry = nullptr;
    for (int32_t i = 0; i < entries.count(); ++i) {
        DataEntry* e = entries.at(i);
        Point local = e->HitTest(p);
        if (local != Point(-1, -1)) focusEntry = e;
        e->Focus(local);
    }
    // A line of -1 is a miss, and the search ends at the first box that is hit.
    for (int32_t i = 0; i < listBoxes.count(); ++i) {
        int line = listBoxes.at(i)->HitTest(p);
        if (line >= 0) {
            listBoxes.at(i)->SetState(line);
            break;
        }
    }
    for (int32_t i = 0; i < scrollBoxes.count(); ++i) {
        int line = scrollBoxes.at(i)->HitTest(p);
        if (line >= 0) {
            scrollBoxes.at(i)->SetState(line);
            break;
        }
    }
    pressArrow(intRangeFields, p);
    pressArrow(monthConstFields, p);
    pressArrow(dateRangeFields, p);
}

// Range fields step on release, not on press, so that the user can still slide off an arrow to
// cancel. At most one field in each list steps.
void Panel::mouseUp() {
    for (int32_t i = 0; i < buttons.count(); ++i)
        buttons.at(i)->SetState(kButtonUp);
    stepPressed(intRangeFields);
    stepPressed(monthConstFields);
    stepPressed(dateRangeFields);
}

void Panel::mouseMove(Point p) {
    if (displayContext != nullptr && displayContext->display != nullptr)
        displayContext->display->MoveCursor(p);
    for (int32_t i = 0; i < buttons.count(); ++i) {
        Button* b = buttons.at(i);
        if (b->GetState() != kButtonUp && !hit(b, p)) b->SetState(kButtonUp);
    }
    releaseArrowsOff(intRangeFields, p);
    releaseArrowsOff(monthConstFields, p);
    releaseArrowsOff(dateRangeFields, p);
    for (int32_t i = 0; i < scrollBoxes.count(); ++i) {
        ScrollBox* s = scrollBoxes.at(i);
        // The result is passed on even when it is a miss, so a box that the pointer has left is
        // told as well.
        s->SetHot(s->HitTest(p));
    }
}

// The three focus pointers are independent, and a key goes to each one that is set. If a focus is
// not in its list, the handling ends there and the kinds after it do not get the key.
void Panel::keyPressed(int k) {
    if (focusField != nullptr) {
        int32_t i = indexOf(fields, focusField);
        if (i < 0) return;
        // Enter moves on like Tab here, while a text box receives it as a character. With 3
        // fields, Tab on index 2 goes to index 0.
        if (isNext(k) || k == key::Enter || isPrevious(k)) {
            // Off comes before on because in a list of one the neighbour is the same field, which
            // must end up with the focus.
            focusField->SetFocus(0);
            focusField = neighbour(fields, i, isPrevious(k) ? -1 : 1);
            focusField->SetFocus(1);
        } else {
            focusField->NewChar(k);
        }
    }
    if (focusTextBox != nullptr) {
        int32_t i = indexOf(textBoxes, focusTextBox);
        if (i < 0) return;
        if (isNext(k) || isPrevious(k)) {
            focusTextBox->Focus(-1);
            focusTextBox = neighbour(textBoxes, i, isPrevious(k) ? -1 : 1);
            focusTextBox->Focus(0);
        } else {
            int consumed = 1;
            // Whether the box consumed the key is not looked at; only data entries use that
            // answer.
            focusTextBox->NewChar(k, &consumed, 1);
        }
    }
    if (focusEntry != nullptr) {
        int32_t i = indexOf(entries, focusEntry);
        if (i < 0) return;
        bool move = isNext(k) || isPrevious(k);
        if (!move) {
            int consumed = 1;
            focusEntry->NewChar(k, &consumed);
            // A data entry gets Enter first, and the focus moves on only when the entry did not
            // consume it.
            move = k == key::Enter && !consumed;
        }
        if (move) {
            focusEntry->FocusOff();
            focusEntry = neighbour(entries, i, isPrevious(k) ? -1 : 1);
            focusEntry->FocusOn();
        }
    }
}

// For a ListBox, HaltRender just clears shown: its text and selection can still change, and they
// appear when restore calls Show.
void Panel::grey() {
    for (int32_t i = 0; i < buttons.count(); ++i)
        buttons.at(i)->SetState(kButtonGrey);
    haltAll(fields);
    haltAll(shownFields);
    haltAll(textBoxes);
    haltAll(entries);
    haltAll(shownEntries);
    haltAll(listBoxes);
    haltAll(scrollBoxes);
    setArrows(intRangeFields, kButtonGrey, false);
    setArrows(monthConstFields, kButtonGrey, false);
    setArrows(dateRangeFields, kButtonGrey, false);
}

// Undoes grey for the same kinds of widget. A kind added to one of the two must be added to the
// other, or it would stay halted or grey.
void Panel::restore() {
    for (int32_t i = 0; i < buttons.count(); ++i)
        if (buttons.at(i)->GetState() != kButtonUp) buttons.at(i)->SetState(kButtonUp);
    showAll(fields);
    showAll(shownFields);
    showAll(textBoxes);
    renderAll(entries);
    renderAll(shownEntries);
    showAll(listBoxes);
    showAll(scrollBoxes);
    setArrows(intRangeFields, kButtonUp, true);
    setArrows(monthConstFields, kButtonUp, true);
    setArrows(dateRangeFields, kButtonUp, true);
}

// The port is given this panel's address and is owned here, so it has to be deleted before the
// panel is gone.
MousePanel::MousePanel(Router* mouseRouter) {
    toolkitTraceLine("MousePanel");
    mousePort = new Port(mouseRouter, this);
}

MousePanel::~MousePanel() {
    toolkitTraceLine("~MousePanel");
    stop();
}

// Clearing the pointer allows repeated calls: the destructor calls stop again after an explicit
// stop, and deleting null does nothing.
void MousePanel::stop() {
    toolkitTraceLine("MousePanel::stop()");
    delete mousePort;
    mousePort = nullptr;
}

void MousePanel::service(Message* m) {
    Panel::service(m);
}
