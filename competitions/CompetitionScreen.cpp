/*
 * Gives the competition screens their shared steps for posting messages by kind, opening and
 * reading a list, and ending a failed request.
 */
#include "competitions/CompetitionScreen.h"

#include "framework/Messages.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Display.h"

#include <memory>

void CompetitionScreen::postKind(std::int16_t kind) const {
    std::unique_ptr<Message> m(Message::create(kind, nullptr));
    post(*m);
}

void CompetitionScreen::postKindSelf(std::int16_t kind) const {
    std::unique_ptr<Message> m(Message::create(kind, nullptr));
    postSelf(*m);
}

// On success the wait cursor stays on; the screen that handles the answers must put the pointer
// back.
bool CompetitionScreen::openList(int browserType, int fid, const char* key) const {
    setCursor(kCursorWait);
    if (sent(pxFileOpen(browserType, fid, "", key))) return true;
    setCursor(kCursorPointer);
    return false;
}

void CompetitionScreen::readOn(int fid) const {
    if (!sent(pxFileRead(fid))) setCursor(kCursorPointer);
}

// A caller should stop on true, since the request has already been ended and the user told.
bool CompetitionScreen::answerFailed(Message* m) {
    const char* text = nullptr;
    if (m->kind() == Merror::Kind)
        text = static_cast<Merror*>(m)->text.text();
    else if (m->kind() == Mproto::Kind)
        text = apiProtocolError;
    else
        return false;
    endRequest();
    setCursor(kCursorPointer);
    report(text, 1);
    return true;
}

const char* CompetitionScreen::nickname() {
    return theParam != nullptr ? theParam->currentNickname.text() : "";
}
