#pragma once
// What the competition screens share on top of the screen base: results
// posted by kind (the screens' tables name them), opening and reading a list
// with the immediate result looked at, so a refused call never leaves a
// screen waiting for nothing, and the end of a request the service refused or
// answered with something unreadable.

#include "shell/Screen.h"

#include <cstdint>

class CompetitionScreen : public Screen {
protected:
    using Screen::Screen;

    // A message without fields, by its kind, to the owner or to itself.
    void postKind(std::int16_t kind) const;
    void postKindSelf(std::int16_t kind) const;

    // pxFileOpen with the empty object name, the wait cursor shown; a refusal
    // is shown at once (level 1) with the pointer back. True when the list opens.
    bool openList(int browserType, int fid, const char* key) const;
    // pxFileRead; a refusal is shown and the pointer put back.
    void readOn(int fid) const;
    // Merror (the service refused) and Mproto (an answer that could not be
    // read): the request ends, the pointer comes back and the text is shown
    // (level 1). True when the message was one of them.
    bool answerFailed(Message* m);

    // The current nickname of the settings record.
    static const char* nickname();
};
