#pragma once
// The base of the small modal screens that ask for one element of a proposal
// or a filter: a picture at (187, 152), OK and Cancel, and the help, news and
// logo buttons. A chooser answers its owner with an ok or cancel message and
// never deletes itself; the owner deletes it on either answer.
//
// The proposal choosers (NewGame, NewProposer, NewSkill, NewTime) and the
// filter choosers (FilterGame, FilterProposer, FilterSkill, FilterTime) are
// one family: each pair shares a class of this base and differs by its look
// and its answers.

#include "shell/Screen.h"

// Where a chooser's picture and buttons are.
struct ChooserLook {
    const char* picture;
    const char* okName;
    Rect ok;
    const char* cancelName;
    Rect cancel;
};

// The look of most choosers: OK and Cancel side by side under the picture.
constexpr ChooserLook chooserLook(const char* picture, const char* okName = "bokup",
                                  const char* cancelName = "bcancup") {
    return {picture, okName, Rect(298, 295, 99, 22), cancelName, Rect(414, 295, 99, 22)};
}

class Chooser : public Screen {
public:
    // The rows every chooser starts with; its own rows follow from kOwnRows.
    enum Row { Picture, Help, News, Parl, Ok, Cancel, kOwnRows };

protected:
    Chooser(Address owner, const ScreenOptions& options, const ChooserLook& look);

    int handle(Message* m) final;
    // The chooser's own rows, looked at first; 1 when one took the message.
    virtual int more(Message*) { return 0; }
    // After the picture and the panel are drawn.
    virtual void shown() {}
    // At every release, before the buttons are looked at.
    virtual void beforeRelease() {}
    virtual void ok() = 0;
    virtual void cancel() = 0;
    // A release that did not act on help, news, logo, OK or Cancel.
    virtual void otherRelease() {}

    // The list's up and down buttons, at a release: one line back or on.
    void scrollOnRelease(int up, int down, int list);
    // The text of the list's selected line, or null.
    const char* selectedLine(int list) const;

private:
    void release();
};
