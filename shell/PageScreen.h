#pragma once
// The base of the screens that show pages (About, Help, News): a background
// picture, the six navigation buttons the viewer drives, and the viewer itself,
// made when the screen shows itself. Keys and the pointer go to the viewer; its
// exit button ends the screen with the screen's exit message to its owner.

#include "shell/ChildSlot.h"
#include "shell/DispError.h"
#include "shell/MessageTable.h"
#include "shell/Screen.h"

#include <memory>

class Button;
class Frame;
class Html;
class Mdisperror_continue;
class Merror;
class Mgrey;
class Mkey;
class Mmouse_ldown;
class Mmouse_lup;
class Mmouse_move;
class Mrestore;
class Mshow;

struct PageLayout {
    ScreenOptions screen;
    const char* picture; // the background, put up at `at`
    Point at;
    const Rect* nav; // the six navigation buttons, in the viewer's order
    Frame* frame;    // where the pages are drawn
    const char* startUrl;
    bool redrawFirst;    // the screen's widgets are drawn before the viewer is made
    bool pointerToPanel; // moves and presses also go to the panel afterwards
};

class PageScreen : public Screen {
public:
    ~PageScreen() override;

    Html* viewer() const { return viewer_.get(); }

protected:
    // Builds the background and the navigation buttons; a screen builds its
    // own rows after them, from kOwnRows on.
    PageScreen(Address owner, const PageLayout& layout);

    int handle(Message* m) final;
    // The screen's own rows, after the ones every page screen has.
    virtual int handleOwn(Message* m) = 0;
    // The exit message to the owner.
    virtual void leave() = 0;
    // What the screen does when it is first shown, before the viewer comes.
    virtual void showing() {}

    // Row of the first widget after the background and the navigation buttons.
    static constexpr int kOwnRows = 7;

private:
    void show(Mshow&);
    void key(Mkey&);
    void move(Mmouse_move&);
    void press(Mmouse_ldown&);
    void release(Mmouse_lup&);

    static const MessageRow<PageScreen> kMessages[];

    PageLayout layout_;
    Button* previousNav_[6]; // what another page screen had there, given back at the end
    std::unique_ptr<Html> viewer_;
};

// A page screen of local pages (About, Help): a refusal that reaches it is
// shown over it, and a second one takes the place of the first.
class LocalPageScreen : public PageScreen {
protected:
    using PageScreen::PageScreen;
    int handleOwn(Message* m) override;

private:
    void error(Merror&);
    void errorGone(Mdisperror_continue&);
    void grey(Mgrey&);
    void restore(Mrestore&);

    static const MessageRow<LocalPageScreen> kMessages[];
    ChildSlot<DispError> error_;
};

// The six navigation buttons of Help and News.
extern const Rect kHelpNavigation[6];
