// What the pointer does to links and controls, and the data of a submitted form.

#include "html/Drawing.h"
#include "html/Element.h"
#include "html/Forms.h"
#include "html/Html.h"
#include "html/StringBuffer.h"
#include "service/ApiState.h"
#include "service/Chunks.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/Field.h"
#include "ui/ScrollBox.h"
#include "ui/TextBox.h"

#include <cstring>
#include <iterator>

namespace {

constexpr int kMove = 1;
constexpr int kPress = 2;
constexpr int kRelease = 3;

// HitPoint reports a miss as (-1, -1); other points are positions within the control.
bool on(const Point& local) {
    return !(local == Point(-1, -1));
}

void appendLine(std::string& buffer, const char* name, const char* value) {
    appendFormText(buffer, name);
    appendFormText(buffer, "=");
    appendFormText(buffer, value);
    appendFormText(buffer, "\n");
}

const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// Grey marks a direction in which the list cannot scroll, and selectClick ignores arrows in that
// state.
void setArrowStates(ScrollBox* box, Button* up, Button* down) {
    up->SetState(listCanScrollUp(box) ? kButtonUp : kButtonGrey);
    down->SetState(listCanScrollDown(box) ? kButtonUp : kButtonGrey);
}

} // namespace

// A patch's link field can also hold a FORM, as submitClick uses it, so both type and kind are
// checked before the cast. Null means no link or an anchor without href.
const char* linkUrl(const Element* link) {
    if (link == nullptr || link->type != lookupElement("A") || link->object == nullptr ||
        link->object->kind != kAnchorObject)
        return nullptr;
    return static_cast<const AnchorObject*>(link->object)->href.url;
}

// Takes the focus away through the controls' own methods. It also clears both pointers, so a
// handler must call it before it records the newly focused control.
void dropFocus() {
    if (focusedField != nullptr) focusedField->SetFocus(0);
    if (focusedTextArea != nullptr) focusedTextArea->FocusAt(Point(-1, -1));
    focusedField = nullptr;
    focusedTextArea = nullptr;
}

// Unlike dropFocus, resets the focus fields directly and calls no method of the controls.
// focusLine is -1 when no line has the focus, so it is checked before it is used as an index.
void forgetFocus() {
    if (focusedField != nullptr) focusedField->focus = 0;
    if (TextBox* box = focusedTextArea; box != nullptr && box->focusLine >= 0) {
        box->lines[box->focusLine]->focus = 0;
        box->focusLine = -1;
    }
    focusedField = nullptr;
    focusedTextArea = nullptr;
}

int noClick(Display*, Patch*, int, Point, Button**) {
    return 0;
}

namespace {

// A patch stores an index into this table. noClick has to stay first, because setPatchClick falls
// back to 0 for a handler it does not find here.
constexpr ClickHandler kClickHandlers[] = {noClick,       linkClick,   inputClick,
                                           textareaClick, selectClick, submitClick};

} // namespace

ClickHandler patchClick(const Patch* patch) {
    return kClickHandlers[patch->click];
}

void setPatchClick(Patch* patch, ClickHandler click) {
    for (std::uint8_t i = 0; i < std::size(kClickHandlers); ++i)
        if (kClickHandlers[i] == click) {
            patch->click = i;
            return;
        }
    patch->click = 0;
}

// Returning 1 makes hitPatch return this patch, which happens on release only. Moves and presses
// just record the patch as hovered and, on a move, set the cursor.
int linkClick(Display* display, Patch* patch, int event, Point, Button**) {
    hoverLinkPatch = patch;
    if (event == kMove) {
        const char* url = linkUrl(patch->link);
        // While a page request is pending, a link with no url or an empty one leaves the cursor as
        // it is; in other cases the hand is shown.
        if (!(pageRequestPending && (url == nullptr || *url == '\0')))
            display->SetCursor(kCursorHand);
    } else if (event == kRelease) {
        display->SetCursor(pageRequestPending ? kCursorWait : kCursorPointer);
        return 1;
    }
    return 0;
}

// Handles the control itself and always returns 0, so hitPatch never reports an INPUT as followed.
// The patch only matched by stripe and x range, so the field or button tests the exact point
// again.
int inputClick(Display*, Patch* patch, int event, Point screen, Button**) {
    if (event != kRelease) return 0;
    auto* input = static_cast<InputObject*>(patch->element->object);
    if (inputTypeIs(input, "text")) {
        Field* field = input->textField;
        Point local = field != nullptr ? field->HitPoint(screen) : Point(-1, -1);
        if (!on(local)) return 0;
        dropFocus();
        focusedField = field;
        field->FocusAt(local);
        return 0;
    }
    Button* button = input->imageButton;
    if (button == nullptr || !button->HitTest(screen)) return 0;
    if (inputTypeIs(input, "radio")) {
        // Radio buttons group by name within their form, also from inside a
        // link; a nameless one or one outside a form stands alone.
        if (input->name != nullptr && input->form != nullptr)
            clearRadioGroup(input->form->firstChild, input->name);
        // Comes after the group is cleared, because clearRadioGroup also raises this button.
        // Clicking a radio button that is already down leaves it down.
        button->SetState(kButtonDown);
    } else if (inputTypeIs(input, "checkbox")) {
        button->SetState(button->GetState() == kButtonDown ? kButtonUp : kButtonDown);
    }
    return 0;
}

int textareaClick(Display*, Patch* patch, int event, Point screen, Button**) {
    if (event != kRelease) return 0;
    auto* box = static_cast<TextBox*>(patch->content);
    Point local = box->HitPoint(screen);
    if (!on(local)) return 0;
    dropFocus();
    focusedTextArea = box;
    box->FocusAt(local);
    return 0;
}

// A press on an arrow shows it held and hands it to the caller through pressed; a release over it
// scrolls. Lines are selected on the press. Before layout has set the box and both arrows there is
// nothing to act on.
int selectClick(Display*, Patch* patch, int event, Point screen, Button** pressed) {
    auto* select = static_cast<SelectObject*>(patch->element->object);
    ScrollBox* box = select->box;
    Button* up = select->up;
    Button* down = select->down;
    if (box == nullptr || up == nullptr || down == nullptr) return 0;
    if (event != kPress && event != kRelease) return 0;
    for (Button* arrow : {up, down}) {
        if (!arrow->HitTest(screen) || arrow->GetState() == kButtonGrey) continue;
        if (event == kPress) {
            arrow->SetState(kButtonDown);
            *pressed = arrow;
        } else {
            box->Scroll(arrow == up ? 1 : 0);
            // Also ends the held look of the arrow: it becomes up, or grey if that scroll reached
            // the end of the list.
            setArrowStates(box, up, down);
            *pressed = nullptr;
        }
        return 0;
    }
    if (event == kPress) {
        int line = box->HitTest(screen);
        // Rows below the last line hit nothing.
        if (line >= 0 && line < box->GetCount()) box->SetState(line);
    }
    return 0;
}

// Here patch->link is the enclosing FORM. A press only shows the button held; the data is gathered
// on release over the button, so it reflects the controls at that moment. A form without an action
// does nothing.
int submitClick(Display*, Patch* patch, int event, Point screen, Button** pressed) {
    Element* form = patch->link;
    if (form == nullptr || form->object == nullptr || form->object->kind != kFormObject) return 0;
    const char* action = static_cast<FormObject*>(form->object)->action;
    Button* button = static_cast<InputObject*>(patch->element->object)->imageButton;
    if (action == nullptr || button == nullptr || !button->HitTest(screen)) return 0;
    if (event == kPress) {
        button->SetState(kButtonDown);
        *pressed = button;
    } else if (event == kRelease) {
        button->SetState(kButtonUp);
        *pressed = nullptr;
        std::string data;
        // Reserving the full limit at once means the appends, which stop at that limit, never have
        // to move the buffer.
        data.reserve(kMaxFormData);
        collectFormData(form->firstChild, data);
        if (currentViewer != nullptr) currentViewer->submitForm(action, data.c_str());
    }
    return 0;
}

// Visits the siblings from first on and everything below them, so buttons nested in links or other
// containers are reached. Names must match exactly, including case.
void clearRadioGroup(Element* first, const char* name) {
    for (Element* e = first; e != nullptr; e = e->next) {
        if (e->object != nullptr && e->object->kind == kInputObject) {
            auto* input = static_cast<InputObject*>(e->object);
            if (input->imageButton != nullptr && input->name != nullptr &&
                std::strcmp(input->name, name) == 0)
                input->imageButton->SetState(kButtonUp);
        }
        clearRadioGroup(e->firstChild, name);
    }
}

// Writes one "name=value" line per control in document order; a radio button or checkbox adds a
// line only while it is down. Elements without a control of their own are searched through their
// children. A missing name or value is sent as empty text.
void collectFormData(Element* first, std::string& buffer) {
    for (Element* e = first; e != nullptr; e = e->next) {
        ElementObject* object = e->object;
        if (object == nullptr) {
            collectFormData(e->firstChild, buffer);
            continue;
        }
        if (object->kind == kSelectObject && static_cast<SelectObject*>(object)->box != nullptr) {
            selectFormValue(e, static_cast<SelectObject*>(object)->box, buffer);
        } else if (object->kind == kInputObject) {
            auto* input = static_cast<InputObject*>(object);
            bool choice = inputTypeIs(input, "radio") || inputTypeIs(input, "checkbox");
            if (choice && input->imageButton != nullptr &&
                input->imageButton->GetState() == kButtonDown)
                appendLine(buffer, orEmpty(input->name), orEmpty(input->value));
            else if (inputTypeIs(input, "text") && input->textField != nullptr)
                appendLine(buffer, orEmpty(input->name), input->textField->GetText());
        } else if (object->kind == kTextAreaObject &&
                   static_cast<TextAreaObject*>(object)->box != nullptr) {
            auto* area = static_cast<TextAreaObject*>(object);
            appendFormText(buffer, orEmpty(area->name));
            appendFormText(buffer, "=");
            // Each line of the area is followed by '|', the last one too: lines "x" and "y" in an
            // area named "t" give "t=x|y|".
            for (int i = 0; i < area->box->Lines(); ++i) {
                appendFormText(buffer, area->box->GetField(i));
                appendFormText(buffer, "|");
            }
            appendFormText(buffer, "\n");
        } else {
            collectFormData(e->firstChild, buffer);
        }
    }
}

void selectFormValue(Element* select, ScrollBox* box, std::string& buffer) {
    int selected = box->GetState();
    if (selected < 0) return;
    const char* value = nullptr;
    int index = 0;
    for (Element* c = select->firstChild; c != nullptr; c = c->next) {
        if (c->type == optionElementType()) {
            value = static_cast<OptionObject*>(c->object)->value;
        } else if (isTextElement(c)) {
            if (index++ != selected) continue;
            const char* name = static_cast<SelectObject*>(select->object)->name;
            appendLine(buffer, orEmpty(name), value != nullptr ? value : box->GetField(selected));
            return;
        }
    }
}

// Text beyond kMaxFormData is cut without notice: with 3 bytes of room, "abcde" adds "abc". The
// inner min keeps the unsigned subtraction from wrapping if the buffer is already longer than the
// limit.
void appendFormText(std::string& buffer, const char* text) {
    std::size_t room = kMaxFormData - std::min(buffer.size(), kMaxFormData);
    std::size_t n = std::min(std::strlen(text), room);
    buffer.append(text, n);
}
