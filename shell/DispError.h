#pragma once
// The screen that shows a problem to the user: a picture chosen by the level
// (0 information, 1 application error, 2 system error), the text and a
// continue button. Its owner deletes it on Mdisperror_continue.
//
// While it is up it holds the newest answer port, so every API answer reaches
// it first; all of them, refusals too, go on to the owner unchanged. A refusal
// is the answer to a request the owner is waiting for: the owner ends that
// request and reports the refusal, and the new error screen takes this one's
// place.

#include "shell/MessageTable.h"
#include "shell/Screen.h"

class Merror;
class Mmouse_lup;
class Mshow;

class DispError : public Screen {
public:
    DispError(const char* text, Address owner, std::int32_t level);

    // The picture of a level.
    static const char* pictureFor(std::int32_t level);

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void release(Mmouse_lup&);
    void refused(Merror&);

    static const MessageRow<DispError> kMessages[];
};
