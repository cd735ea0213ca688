/*
 * Builds a screen from rows that describe its widgets, connects it to the message routers and
 * gives its messages a default treatment. service() offers a message to handle() and, if that
 * returns 0, to standard(), which gives it to the panel, turns it into an error report or passes
 * it to the owner. widgets_ holds one entry per row in build order, so the row number is the key
 * by which the typed accessors find a widget again. A nonzero pending_ marks a request that still
 * waits for its answer.
 */
#include "shell/Screen.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "service/ApiState.h"
#include "shell/Common.h"
#include "shell/Globals.h"
#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/DataEntry.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/Ground.h"
#include "ui/ImageTable.h"
#include "ui/InputRouters.h"
#include "ui/ListBox.h"
#include "ui/Overlay.h"
#include "ui/RangeField.h"
#include "ui/ScrollBox.h"
#include "ui/TextBox.h"
#include "ui/ToolkitHooks.h"
#include "ui/WidgetLoaders.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Down and up both count, so service() drops whole clicks while a request is pending; moves and
// keys still go through.
bool isPress(const Message* m) {
    return m->kind() == Mmouse_ldown::Kind || m->kind() == Mmouse_lup::Kind;
}

} // namespace

// Looks an entry up by the first name in its table row. The result is null when no name is given,
// when there is no image table or when nothing matches, and add() hands it to new_Button as it is.
ButtonImages* imagesNamed(const char* up) {
    if (up == nullptr || imageTable == nullptr) return nullptr;
    for (int i = 0; i < ImageTable::kEntries; ++i)
        if (std::strcmp(ImageTable::names[i][0], up) == 0) return imageTable->entry(i);
    return nullptr;
}

void Screen::setCursor(std::int8_t kind) {
    if (displayContext != nullptr && displayContext->display != nullptr)
        displayContext->display->SetCursor(kind);
}

Screen::Screen(Address owner, const ScreenOptions& options) : owner_(owner), options_(options) {
    traceLine(options_.madeTrace != nullptr ? options_.madeTrace : options_.name);
    // The ports come before the messages below, because post() and postSelf() send through
    // ports_[1].
    ports_[0] = std::make_unique<Port>(mouseRouter, this);
    ports_[1] = std::make_unique<Port>(loopbackRouter, this);
    ports_[2] = std::make_unique<Port>(keyboardRouter, this);
    // Only a screen with the answers option listens on routerA; for the others ports_[3] stays
    // null.
    if (options_.answers) ports_[3] = std::make_unique<Port>(routerA, this);
    if (options_.greyOwner) {
        Mgrey grey;
        post(grey);
    }
    if (options_.showSelf) {
        Mshow show;
        postSelf(show);
    }
}

Screen::~Screen() {
    traceLine((std::string("~") + options_.name).c_str());
    // Pictures come down last-up-first, so each puts back what lay below it.
    for (auto it = widgets_.rbegin(); it != widgets_.rend(); ++it)
        if (it->kind == WidgetKind::Overlay) static_cast<Overlay*>(it->widget)->Show(0);
    for (Built& b : widgets_) {
        // The widgets are kept as void pointers, so each must be cast back to its real type for
        // its destructor to run. A new WidgetKind needs a case here as well as in add().
        switch (b.kind) {
        case WidgetKind::Ground:
            delete static_cast<Ground*>(b.widget);
            break;
        case WidgetKind::Overlay:
            delete static_cast<Overlay*>(b.widget);
            break;
        case WidgetKind::Button:
            delete static_cast<Button*>(b.widget);
            break;
        case WidgetKind::Field:
            delete static_cast<Field*>(b.widget);
            break;
        case WidgetKind::TextBox:
            delete static_cast<TextBox*>(b.widget);
            break;
        case WidgetKind::ListBox:
            delete static_cast<ListBox*>(b.widget);
            break;
        case WidgetKind::ScrollBox:
            delete static_cast<ScrollBox*>(b.widget);
            break;
        case WidgetKind::IntRange:
            delete static_cast<IntRangeField*>(b.widget);
            break;
        case WidgetKind::MonthConst:
            delete static_cast<MonthConstField*>(b.widget);
            break;
        case WidgetKind::Common:
            break; // the Common owns them
        }
        // Deleted after the widget that was made from it; null for the kinds that have no picture.
        delete b.picture;
    }
    widgets_.clear();
    // The common buttons go only now, when widgets_ no longer holds pointers to them.
    common_.reset();
    if (options_.restoreOwner) {
        Mrestore restore;
        post(restore);
    }
    // An empty stop trace: the screen's stop writes no line.
    if (options_.stopTrace == nullptr)
        traceLine((std::string(options_.name) + "::stop()").c_str());
    else if (*options_.stopTrace != '\0')
        traceLine(options_.stopTrace);
    // The ports go last because the restore message above is still sent through one of them.
    for (std::unique_ptr<Port>& p : ports_)
        p.reset();
}

// The loopback port's address stands for the whole screen: postSelf() sends to it and report()
// puts it in the message.
Address Screen::address() const {
    return ports_[1]->address();
}

void Screen::service(Message* m) {
    if (pending_ != 0 && isPress(m)) return;
    if (handle(m) == 0) standard(m);
}

// With the answers option, an error ends the request and is reported even when none is pending,
// while Mproto is reported only during a request. In the other cases both go on to the owner
// unchanged, like the kinds not listed here.
void Screen::standard(Message* m) {
    switch (m->kind()) {
    case Mmouse_move::Kind:
    case Mmouse_ldown::Kind:
    case Mmouse_lup::Kind:
    case Mkey::Kind:
    case Mgrey::Kind:
    case Mrestore::Kind:
        Panel::service(m);
        return;
    case Merror::Kind:
        if (options_.answers) {
            endRequest();
            report(static_cast<Merror*>(m)->text.text());
            return;
        }
        break;
    case Mproto::Kind:
        if (options_.answers && pending_ != 0) {
            endRequest();
            report(apiProtocolError);
            return;
        }
        break;
    default:
        break;
    }
    passOn(m);
}

// The test is on the flag the row was built with, not on the button's present state, so a common
// button greyed later is not shown again here.
void Screen::redraw() {
    Panel::redraw();
    for (const Built& b : widgets_)
        if (b.kind == WidgetKind::Common && (b.flags & kGrey) != 0)
            static_cast<Button*>(b.widget)->Show();
}

// May be called more than once, and row numbers run on: after a first call with seven rows (0 to
// 6), the next call starts at row 7.
void Screen::build(const WidgetRow* rows, int count) {
    for (int i = 0; i < count; ++i)
        add(rows[i]);
}

Font* Screen::font(FontName name) const {
    DisplayContext* c = displayContext;
    switch (name) {
    case FontName::Normal:
        return c->normalFont;
    case FontName::High:
        return c->highFont;
    case FontName::Hot:
        return c->hotFont;
    case FontName::Password:
        return c->passwordFont;
    case FontName::Icon:
        return c->iconFont;
    case FontName::Status:
        return c->statusFont;
    }
    return c->normalFont;
}

// displayContext must exist by now, since its frame, cursor and fonts are used without a test. The
// new widget is recorded in widgets_ first and then joined to the panel list its row names.
void Screen::add(const WidgetRow& row) {
    Frame* frame = displayContext->fullFrame;
    BitMap* cursor = displayContext->textCursor;
    Font* f = font(row.font);
    Built b{row.kind, nullptr, nullptr, row.flags};
    switch (row.kind) {
    // A ground is drawn as soon as its row is built, whereas an overlay stays hidden until
    // showPictures().
    case WidgetKind::Ground: {
        b.picture = new_BitMap(row.image);
        Ground* g = new_Ground(frame, b.picture, row.rect.origin);
        g->Show(1);
        // Drawn once; only the screen's widgets are redrawn later.
        b.picture->Unload();
        b.widget = g;
        break;
    }
    case WidgetKind::Overlay:
        b.picture = new_BitMap(row.image);
        b.widget = new_Overlay(frame, b.picture, row.rect.origin);
        break;
    case WidgetKind::Button:
        b.widget = new_Button(row.name, frame, row.rect, imagesNamed(row.image));
        break;
    case WidgetKind::Field:
        b.widget = new_Field(row.name, frame, row.rect, f, cursor, (row.flags & kCentred) ? 1 : 0);
        break;
    case WidgetKind::TextBox:
        b.widget = new_TextBox(row.name, frame, row.rect, f, cursor);
        break;
    case WidgetKind::ListBox:
        b.widget = new_ListBox(row.name, frame, row.rect, f, displayContext->highFont);
        break;
    case WidgetKind::ScrollBox:
        b.widget = new_ScrollBox(row.name, frame, row.rect, f, displayContext->highFont,
                                 displayContext->hotFont, (row.flags & kSelectable) ? 1 : 0);
        break;
    case WidgetKind::IntRange:
        b.widget = new_IntRangeField(row.name, frame, row.rect, f, cursor, row.a, row.b, row.c);
        break;
    case WidgetKind::MonthConst:
        b.widget = new_MonthConstField(row.name, frame, row.rect, f, cursor, row.a);
        break;
    case WidgetKind::Common:
        // Made at the first common row and shared by the later ones, so a screen without such rows
        // has no Common.
        if (!common_) common_ = std::make_unique<Common>();
        b.widget = common_->named(row.name);
        if (b.widget == nullptr) toolkitFatal("no such common button");
        if (row.flags & kGrey) static_cast<Button*>(b.widget)->SetState(kButtonGrey);
        break;
    }
    widgets_.push_back(b);
    join(row.list, b.widget, row.kind, row.flags);
}

// The row's list has to suit its kind: w is a void pointer, so nothing checks the casts below. A
// Field row, for example, can go to Fields or Entries but not to Buttons.
void Screen::join(PanelList list, void* w, WidgetKind kind, std::uint8_t flags) {
    bool focus = (flags & kFocused) != 0;
    switch (list) {
    case PanelList::None:
        break;
    case PanelList::Buttons:
        buttons.append(static_cast<Button*>(w));
        break;
    case PanelList::Radio1:
        radioGroup1.append(static_cast<Button*>(w));
        break;
    case PanelList::Radio2:
        radioGroup2.append(static_cast<Button*>(w));
        break;
    case PanelList::Toggles:
        toggles.append(static_cast<Button*>(w));
        break;
    case PanelList::Fields:
        fields.append(static_cast<Field*>(w));
        if (focus) {
            focusField = static_cast<Field*>(w);
            focusField->SetFocus(1);
        }
        break;
    case PanelList::ShownFields:
        shownFields.append(static_cast<Field*>(w));
        break;
    case PanelList::Entries:
    case PanelList::ShownEntries: {
        // A text box is wrapped as such; every other kind that reaches this case is taken for a
        // Field.
        auto e = kind == WidgetKind::TextBox ? std::make_unique<DataEntry>(static_cast<TextBox*>(w))
                                             : std::make_unique<DataEntry>(static_cast<Field*>(w));
        if (list == PanelList::Entries) {
            entries.append(e.get());
            if (focus) {
                focusEntry = e.get();
                focusEntry->FocusOn();
            }
        } else {
            shownEntries.append(e.get());
        }
        // entries_ owns the wrapper while the panel lists hold plain pointers to it. Moving the
        // unique_ptr does not move the DataEntry, so those pointers stay good.
        entries_.push_back(std::move(e));
        break;
    }
    case PanelList::TextBoxes:
        textBoxes.append(static_cast<TextBox*>(w));
        if (focus) focusTextBox = static_cast<TextBox*>(w);
        break;
    case PanelList::ListBoxes:
        listBoxes.append(static_cast<ListBox*>(w));
        break;
    case PanelList::ScrollBoxes:
        scrollBoxes.append(static_cast<ScrollBox*>(w));
        break;
    case PanelList::IntRanges:
        intRangeFields.append(static_cast<IntRangeField*>(w));
        break;
    case PanelList::MonthConsts:
        monthConstFields.append(static_cast<MonthConstField*>(w));
        break;
    }
}

void* Screen::widget(int row, WidgetKind kind) const {
    if (row < 0 || row >= static_cast<int>(widgets_.size())) toolkitFatal("no such widget row");
    const Built& b = widgets_[static_cast<std::size_t>(row)];
    // Button rows and common rows both hold a Button, so a request for a button accepts either.
    // The other kinds must match exactly: an IntRange row cannot be fetched as a Field.
    bool button = kind == WidgetKind::Button &&
                  (b.kind == WidgetKind::Button || b.kind == WidgetKind::Common);
    if (!button && b.kind != kind) toolkitFatal("widget row of another kind");
    return b.widget;
}

Button* Screen::button(int row) const {
    return static_cast<Button*>(widget(row, WidgetKind::Button));
}
Field* Screen::field(int row) const {
    return static_cast<Field*>(widget(row, WidgetKind::Field));
}
TextBox* Screen::textBox(int row) const {
    return static_cast<TextBox*>(widget(row, WidgetKind::TextBox));
}
ListBox* Screen::listBox(int row) const {
    return static_cast<ListBox*>(widget(row, WidgetKind::ListBox));
}
ScrollBox* Screen::scrollBox(int row) const {
    return static_cast<ScrollBox*>(widget(row, WidgetKind::ScrollBox));
}
IntRangeField* Screen::intRange(int row) const {
    return static_cast<IntRangeField*>(widget(row, WidgetKind::IntRange));
}
MonthConstField* Screen::monthConst(int row) const {
    return static_cast<MonthConstField*>(widget(row, WidgetKind::MonthConst));
}
Overlay* Screen::overlay(int row) const {
    return static_cast<Overlay*>(widget(row, WidgetKind::Overlay));
}

// Gives the first row, in the caller's order, whose button is neither up nor grey: for {3, 5} with
// both down it is 3. The result is -1 when there is none.
int Screen::pressed(std::initializer_list<int> rows) const {
    for (int row : rows) {
        Button* b = button(row);
        if (b->GetState() != kButtonUp && b->GetState() != kButtonGrey) return row;
    }
    return -1;
}

// Goes in build order, so where pictures overlap the later row lies on top. The destructor hides
// them in the opposite order.
void Screen::showPictures() {
    for (const Built& b : widgets_)
        if (b.kind == WidgetKind::Overlay) static_cast<Overlay*>(b.widget)->Show(1);
}

void Screen::post(Message& m) const {
    postTo(m, owner_);
}

void Screen::postSelf(Message& m) const {
    postTo(m, address());
}

void Screen::postTo(Message& m, Address to) const {
    ports_[1]->sendTo(&m, to);
}

void Screen::report(const char* text, std::int32_t level) const {
    Mdisperror m(text, address().value(), level);
    post(m);
}

// Forwards the very message that came in rather than making a new one, so the owner gets its kind
// and contents as they were.
void Screen::passOn(Message* m) const {
    ports_[1]->sendTo(m, owner_);
}

// Compares widget pointers, not names. It returns false for a row out of range, so the -1 from
// pressed() can be passed straight in, and also for other widgets or when the screen has no
// Common.
bool Screen::requestCommonPage(int row) const {
    if (row < 0 || row >= static_cast<int>(widgets_.size()) || !common_) return false;
    const void* w = widgets_[static_cast<std::size_t>(row)].widget;
    if (w == common_->help)
        requestPage<Mhelp>();
    else if (w == common_->news)
        requestPage<Mnews>();
    else if (w == common_->logo)
        requestPage<Mabout>();
    else
        return false;
    return true;
}

// The state must not be 0, which means that no request is pending: the wait cursor would show
// while clicks were still accepted.
void Screen::beginRequest(std::uint8_t state) {
    pending_ = state;
    setCursor(kCursorWait);
}

void Screen::endRequest() {
    // Without a pending request the cursor is left as it is, so standard() can call this for an
    // error that answers nothing.
    if (pending_ == 0) return;
    pending_ = 0;
    setCursor(kCursorPointer);
}

// Waiting starts only after a successful send. A negative result is reported by sent() and leaves
// pending_ and the cursor alone, so the screen still takes clicks.
bool Screen::awaitAnswer(int result, std::uint8_t state) {
    if (!sent(result)) return false;
    beginRequest(state);
    return true;
}

// Zero counts as sent; only a negative result is an error. The service's own error text is
// preferred, with a general one when it is null.
bool Screen::sent(int result) const {
    if (result >= 0) return true;
    report(apiErrorText != nullptr ? apiErrorText : apiOperationFailed);
    return false;
}
