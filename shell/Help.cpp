/*
 * Builds a page screen on a local help file; displayContext must be set before one is constructed,
 * and leaving posts Mhelp_leave.
 */
#include "shell/Help.h"

#include "framework/Messages.h"
#include "ui/DisplayContext.h"

namespace {

PageLayout layout() {
    return {
        {.name = "Help"},          "help", Point(90, 0), kHelpNavigation, displayContext->helpFrame,
        "file:///~/help/help.htm", false,  false};
}

} // namespace

Help::Help(Address owner) : LocalPageScreen(owner, layout()) {}

void Help::leave() {
    Mhelp_leave done;
    post(done);
}
