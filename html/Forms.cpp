// The controls of forms: made during layout inside their patches, placed and
// shown when their patch is drawn.

#include "html/Forms.h"

#include "html/Element.h"
#include "html/HtmlResources.h"
#include "html/Layout.h"
#include "html/StringBuffer.h"
#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/Field.h"
#include "ui/Font.h"
#include "ui/ScrollBox.h"
#include "ui/TextBox.h"

#include <algorithm>
#include <new>

namespace {

constexpr int kDefaultFieldSize = 20;
constexpr int kMinListLines = 4;
// Sizes, rows and columns beyond this come only from broken pages; they would
// overflow the toolkit's 16-bit geometry.
constexpr int kMaxUnits = 1000;

::Size imageSize(const BitMap* image) {
    return image != nullptr ? image->Size() : ::Size();
}

const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

void moveTo(Field* field, Point at) {
    field->rect.origin = at;
}

void moveTo(TextBox* box, Point at) {
    box->rect.origin = at;
    int h = box->font->MaxSize().h;
    for (int i = 0; i < box->Lines(); ++i)
        box->lines[i]->rect.origin = Point(at.x, at.y + i * h);
}

// Where the patch lies in the frame in the page's current view.
Point framePoint(Page* page, Stripe* stripe, Patch* patch) {
    // Stripe tops count from the start of the page, so a stripe at 500 in a page scrolled to 450
    // lies at 50 in the frame.
    return Point(patch->x, stripe->top - page->position());
}

InputObject* inputOf(Patch* patch) {
    return static_cast<InputObject*>(patch->element->object);
}

void halt(Button* button) {
    if (button != nullptr) button->shown = 0;
}

} // namespace

Field* focusedField = nullptr;
TextBox* focusedTextArea = nullptr;

// An input with no type, or one not handled below, gets no patch. The others get a widget at the
// origin, which d_input moves into place before showing it.
void r_input(Element* e) {
    Page* page = currentPage;
    auto* input = static_cast<InputObject*>(e->object);
    if (input->type == nullptr) return;
    // r_form keeps its element in the layout state while its children are laid out.
    input->form = page->state.form;
    Font* font = htmlResources.normalFont;
    Patch* patch;
    if (inputTypeIs(input, "text")) {
        int n = input->size == 0 ? kDefaultFieldSize : std::min(input->size, kMaxUnits);
        int w = font->CharWidth('X'), h = font->MaxSize().h;
        if (page->currentStripe->used + n * w > page->viewWidth) lineBreak(page, 0);
        // With the default 20 columns of 8 units the patch is 164 wide and the field 158, which
        // leaves room for the 2 units by which d_input sets it in.
        patch = NewPatch(page, e, n * w + 4, h + 4);
        auto* field = new Field(orEmpty(input->name), page->frame,
                                Rect(0, 0, patch->width - 6, patch->height), font,
                                htmlResources.textCursor, 0, 1);
        patch->content = field;
        input->textField = field;
        // NewPatch gave the patch the handler of its surroundings, linkClick inside a link, so the
        // control's own must be set afterwards.
        setPatchClick(patch, inputClick);
    } else if (inputTypeIs(input, "radio") || inputTypeIs(input, "checkbox")) {
        patch = controlPatch(page, e, orEmpty(input->name), htmlResources.checkUp,
                             htmlResources.checkDown);
        setPatchClick(patch, inputClick);
    } else if (inputTypeIs(input, "submit")) {
        patch = controlPatch(page, e, orEmpty(input->name), htmlResources.submitUp,
                             htmlResources.submitDown);
        setPatchClick(patch, submitClick);
    }
}

// Radio buttons, check boxes and submit buttons share this. The up image sets the size: a 20 by 20
// image gets a 24 by 24 patch, in which d_input leaves 2 on each side. The element's object must
// be an InputObject.
Patch* controlPatch(Page* page, Element* e, const char* name, BitMap* up, BitMap* down) {
    ::Size size = imageSize(up);
    if (page->viewWidth < size.w + page->currentStripe->used) lineBreak(page, 0);
    Patch* patch = NewPatch(page, e, size.w + 4, size.h + 4);
    auto* button = new Button(name, page->frame, Rect(Point(0, 0), size), up, down, nullptr);
    patch->content = button;
    static_cast<InputObject*>(e->object)->imageButton = button;
    return patch;
}

// Goes over the children twice: the widest text must be known before the patch and box are made,
// and the texts can be appended only once the box exists. A list without a name gets no patch.
void r_select(Element* e) {
    Page* page = currentPage;
    auto* select = static_cast<SelectObject*>(e->object);
    if (select->name == nullptr) return;
    Font* font = htmlResources.normalFont;
    int a = imageSize(htmlResources.checkUp).w;
    int h = font->MaxSize().h;
    int lines = std::clamp(select->size, kMinListLines, kMaxUnits);
    int widest = 0;
    for (Element* c = e->firstChild; c != nullptr; c = c->next)
        if (isTextElement(c)) widest = std::max(widest, font->TextWidth(c->text->text()));
    widest = std::min(widest, kMaxUnits * font->MaxSize().w);
    // The width includes the arrow column, a wide. Four lines of height 16 make the patch 68 high
    // and the box 64.
    Patch* patch = NewPatch(page, e, widest + a + 10, h * lines + 4);
    auto* box = new ScrollBox(select->name, page->frame,
                              Rect(0, 0, patch->width - a - 4, patch->height - 4), font,
                              htmlResources.linkFont, nullptr, 1, 1);
    auto* finaliser = static_cast<PageFinaliser*>(toolkitAlloc(sizeof(PageFinaliser)));
    *finaliser = PageFinaliser{page->finalisers, box};
    page->finalisers = finaliser;
    ::Size upSize = imageSize(htmlResources.checkUp);
    ::Size downSize = imageSize(htmlResources.checkDown);
    auto* up = new Button("up", page->frame, Rect(Point(0, 0), upSize), htmlResources.listUpUp,
                          htmlResources.listUpDown, htmlResources.listUpDown);
    auto* down =
        new Button("dn", page->frame, Rect(Point(0, 0), downSize), htmlResources.listDownUp,
                   htmlResources.listDownDown, htmlResources.listDownDown);
    int marked = -1;
    // An option element precedes its text among the children, so the count at that moment is the
    // index its text will get: after two texts, a selected option marks 2. Of several selected
    // options the last one wins.
    for (Element* c = e->firstChild; c != nullptr; c = c->next) {
        if (isTextElement(c))
            box->Append(c->text->text());
        else if (c->type == optionElementType() && static_cast<OptionObject*>(c->object)->selected)
            marked = box->GetCount();
    }
    // The upper test drops a selected option that no text followed, whose index lies past the last
    // entry.
    if (marked >= 0 && marked < box->GetCount()) box->SetState(marked);
    patch->content = box;
    setPatchClick(patch, selectClick);
    select->box = box;
    select->up = up;
    select->down = down;
}

void r_textarea(Element* e) {
    Page* page = currentPage;
    auto* area = static_cast<TextAreaObject*>(e->object);
    if (area->name == nullptr) return;
    Font* font = page->state.font;
    ::Size glyph = font->MaxSize();
    Patch* patch = NewPatch(page, e, std::min(area->cols, kMaxUnits) * glyph.w,
                            std::min(area->rows, kMaxUnits) * glyph.h);
    auto* box = new TextBox("textbox", page->frame, Rect(0, 0, patch->width, patch->height), font,
                            htmlResources.textCursor, 1);
    int line = 0;
    // Each text child fills one line; texts beyond the box's last line are left out.
    for (Element* c = e->firstChild; c != nullptr && line < box->Lines(); c = c->next)
        if (isTextElement(c)) box->SetField(line++, c->text->text());
    patch->content = box;
    setPatchClick(patch, textareaClick);
    area->box = box;
}

void d_input(Page* page, Stripe* stripe, Patch* patch) {
    InputObject* input = inputOf(patch);
    Point at = framePoint(page, stripe, patch);
    if (input->textField != nullptr) {
        moveTo(input->textField, Point(at.x + 2, at.y));
        input->textField->Show();
    } else if (input->imageButton != nullptr) {
        input->imageButton->rect.origin = Point(at.x + 2, at.y + 2);
        input->imageButton->Show();
    } else {
        return;
    }
    // haltControls finds the controls through this list, so a control that is shown must be
    // entered.
    page->shownControls.push_back(patch);
}

// The arrows stand at the patch's left edge, up at the top and down at the bottom, with the list
// to their right. In a patch 68 high, a down arrow 16 high starts at 50, which leaves 2 below it.
void d_select(Page* page, Stripe* stripe, Patch* patch) {
    auto* select = static_cast<SelectObject*>(patch->element->object);
    ScrollBox* box = select->box;
    Button* up = select->up;
    Button* down = select->down;
    if (box == nullptr) return;
    Point at = framePoint(page, stripe, patch);
    int a = imageSize(htmlResources.checkUp).w;
    box->rect.origin = Point(at.x + a + 6, at.y + 2);
    up->rect.origin = Point(at.x, at.y + 2);
    down->rect.origin = Point(at.x, at.y + patch->height - down->rect.h() - 2);
    box->Show();
    // The state is set before Show, so an arrow that cannot move the list is drawn grey from the
    // start.
    up->state = listCanScrollUp(box) ? kButtonUp : kButtonGrey;
    up->Show();
    down->state = listCanScrollDown(box) ? kButtonUp : kButtonGrey;
    down->Show();
    page->shownControls.push_back(patch);
}

void d_textarea(Page* page, Stripe* stripe, Patch* patch) {
    auto* box = static_cast<TextBox*>(patch->content);
    if (box == nullptr) return;
    moveTo(box, framePoint(page, stripe, patch));
    box->Show();
    page->shownControls.push_back(patch);
}

// Must run while the page's patches, elements and widgets still exist, as Html::forgetPage does
// before a page is freed. The list is emptied at the end, so a second call finds nothing to halt.
void haltControls(Page* page) {
    for (Patch* patch : page->shownControls) {
        ElementObject* object = patch->element->object;
        if (object->kind == kInputObject) {
            auto* input = static_cast<InputObject*>(object);
            if (input->textField != nullptr) input->textField->HaltRender();
            halt(input->imageButton);
        } else if (object->kind == kSelectObject) {
            auto* select = static_cast<SelectObject*>(object);
            // The box cannot be null here, since d_select records a patch only when it has one.
            select->box->HaltRender();
            halt(select->up);
            halt(select->down);
        } else if (object->kind == kTextAreaObject) {
            auto* box = static_cast<TextBox*>(patch->content);
            box->HaltRender();
            for (int i = 0; i < box->Lines(); ++i)
                box->lines[i]->HaltRender();
        }
    }
    page->shownControls.clear();
}

int listCanScrollUp(ScrollBox* box) {
    return box->top > 0;
}

// With 10 entries and 4 visible lines, a top of 5 can still move down, but 6 cannot.
int listCanScrollDown(ScrollBox* box) {
    return box->top + box->visibleLines < box->GetCount();
}
