#pragma once
// The base of every screen of the client. It owns what each screen would
// otherwise repeat: the ports (mouse "M", loopback "L", keyboard "K" and, for
// screens that call the client API, answer "A"), the owner's address, the
// widgets built from the screen's table, the common buttons, the request state
// with its wait cursor, and the rule that a message the screen does not handle
// goes to its owner unchanged.
//
// Results always travel as messages queued on "L", never as direct calls: an
// owner deletes the screen that sent a result while handling it.

#include "framework/Address.h"
#include "shell/WidgetTable.h"
#include "ui/Panel.h"

#include <cstdint>
#include <memory>
#include <vector>

class BitMap;
struct ButtonImages;
class Common;
class Font;
class Ground;
class Message;
class Overlay;
class Port;

// The image table entry whose up picture has the name; null for none.
ButtonImages* imagesNamed(const char* up);

struct ScreenOptions {
    const char* name;         // traced as "Name", "~Name" and "Name::stop()"
    bool answers = false;     // opens a port on the answer router "A"
    bool greyOwner = true;    // Mgrey to the owner when made
    bool showSelf = true;     // Mshow to itself when made
    bool restoreOwner = true; // Mrestore to the owner when deleted
    // Traced in place of "Name" and "Name::stop()" by the screens whose own
    // texts differ; an empty stop trace writes no line.
    const char* madeTrace = nullptr;
    const char* stopTrace = nullptr;
};

class Screen : public Panel {
public:
    // Opens the ports, then (per the options) sends Mgrey to the owner and
    // Mshow to itself; a derived constructor builds its widgets after this.
    Screen(Address owner, const ScreenOptions& options);
    ~Screen() override;

    // Rows the screen handles come first (handle); then the standard handling.
    void service(Message* m) final;
    // Panel::redraw, then the widgets shown outside the panel's lists (grey
    // common buttons and the like).
    void redraw() override;

    Address owner() const { return owner_; }
    Address address() const; // on "L"
    const char* screenName() const { return options_.name; }

protected:
    // The screen's own message table; 1 when the message was handled for good.
    virtual int handle(Message* m) = 0;
    // What a screen does with a message no row took: the panel base for the
    // pointer, the keys, Mgrey and Mrestore; an API refusal ends the request and
    // is shown; everything else goes to the owner unchanged.
    void standard(Message* m);

    // Builds the rows in order (called once by the derived constructor).
    void build(const WidgetRow* rows, int count);
    template <std::size_t N>
    void build(const WidgetRow (&rows)[N]) {
        build(rows, static_cast<int>(N));
    }

    // Widgets by row index; a row of another kind is a programming error.
    Button* button(int row) const;
    Field* field(int row) const;
    TextBox* textBox(int row) const;
    ListBox* listBox(int row) const;
    ScrollBox* scrollBox(int row) const;
    IntRangeField* intRange(int row) const;
    MonthConstField* monthConst(int row) const;
    Overlay* overlay(int row) const;
    Common* common() const { return common_.get(); }

    // The first of the rows whose button is not up (pressed), or -1. The
    // screens act on a button at the release, looking in a fixed order.
    int pressed(std::initializer_list<int> rows) const;

    // Puts the overlays up (saving what lies below), in row order.
    void showPictures();

    // Sends on "L": to the owner, to itself, or to another address.
    void post(Message& m) const;
    void postSelf(Message& m) const;
    void postTo(Message& m, Address to) const;
    // Mdisperror(text, own address, level) to the owner.
    void report(const char* text, std::int32_t level = 1) const;
    // The message, unchanged, to the owner.
    void passOn(Message* m) const;
    // A message without fields, to the owner or to itself.
    template <class M>
    void notify() const {
        M m;
        post(m);
    }
    template <class M>
    void notifySelf() const {
        M m;
        postSelf(m);
    }
    // When the row is the common help, news or logo button: its page request
    // (Mhelp, Mnews, Mabout) to the owner; true then.
    bool requestCommonPage(int row) const;
    // A page request (Mhelp, Mnews, Mabout) with the screen's own address, so
    // the page screen is owned by this one.
    template <class PageRequest>
    void requestPage() const {
        PageRequest m(address().value());
        post(m);
    }

    // The request state: while it is not 0, presses and releases are dropped
    // and the wait cursor shows.
    void beginRequest(std::uint8_t state);
    void endRequest();
    std::uint8_t pending() const { return pending_; }
    // For a px call answered on "A": a negative result is refused at once (its
    // text shown, no waiting); otherwise the request state is entered. True when
    // an answer is now awaited.
    bool awaitAnswer(int result, std::uint8_t state);
    // The same for a call whose answer the screen awaits without the request
    // state (its buttons stay live): true when an answer will come.
    bool sent(int result) const;

    Port* mousePort() const { return ports_[0].get(); }
    Port* localPort() const { return ports_[1].get(); }
    Port* keyboardPort() const { return ports_[2].get(); }
    Port* answerPort() const { return ports_[3].get(); }

    Font* font(FontName name) const;
    // The mouse cursor (kCursorPointer, kCursorWait), for a screen that shows
    // work without entering the request state.
    static void setCursor(std::int8_t kind);

private:
    struct Built {
        WidgetKind kind;
        void* widget;
        BitMap* picture; // owned: Ground and Overlay pictures
        std::uint8_t flags;
    };
    void* widget(int row, WidgetKind kind) const;
    void add(const WidgetRow& row);
    void join(PanelList list, void* widget, WidgetKind kind, std::uint8_t flags);

    Address owner_;
    ScreenOptions options_;
    std::unique_ptr<Port> ports_[4];
    std::vector<Built> widgets_;
    std::vector<std::unique_ptr<DataEntry>> entries_;
    std::unique_ptr<Common> common_;
    std::uint8_t pending_ = 0;
};
