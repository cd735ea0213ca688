#pragma once
// The screen that shows a problem to the user: a picture chosen by the level
// (0 information, 1 application error, 2 system error), the text and a
// continue button. Its owner deletes it on Mdisperror_continue.

#include "framework/String.h"
#include "shell/ChildSlot.h"
#include "shell/MessageTable.h"
#include "shell/Screen.h"

class Mdisperror_continue;
class Merror;
class Mmouse_lup;
class Mshow;

class DispError : public Screen {
public:
    DispError(const char* text, Address owner, std::int32_t level);
    ~DispError() override;

    // The picture of a level.
    static const char* pictureFor(std::int32_t level);

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void release(Mmouse_lup&);
    void nested(Merror&);
    void nestedGone(Mdisperror_continue&);

    static const MessageRow<DispError> kMessages[];
    ChildSlot<DispError> nested_;
};
