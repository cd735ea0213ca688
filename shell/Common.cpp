/*
 * Creates the four shared buttons on the full frame, owns them until destruction and finds them by
 * name. The image table must be loaded before a Common is made, and must outlive it, since the
 * buttons use its entries.
 */
#include "shell/Common.h"

#include "service/ApiState.h"
#include "ui/Button.h"
#include "ui/DisplayContext.h"
#include "ui/ImageTable.h"
#include "ui/WidgetLoaders.h"

#include <cstring>

namespace {

// Image table entries of the four buttons.
constexpr int kHelpImages = 0, kNewsImages = 1, kQuitImages = 2, kLogoImages = 3;

Button* make(const char* name, Rect rect, int images) {
    return new_Button(name, displayContext->fullFrame, rect, imageTable->entry(images));
}

} // namespace

Common::Common() {
    traceLine("Common");
    help = make("help", Rect(33, 390, 49, 69), kHelpImages);
    quit = make("quit", Rect(563, 29, 49, 69), kQuitImages);
    news = make("news", Rect(91, 390, 49, 69), kNewsImages);
    logo = make("parl", Rect(549, 374, 78, 95), kLogoImages);
}

Common::~Common() {
    traceLine("~Common");
    delete help;
    traceLine("after ~helpbt");
    delete quit;
    traceLine("after ~quitbt");
    delete news;
    traceLine("after ~newsbt");
    delete logo;
    traceLine("after ~parlbt");
}

Button* Common::named(const char* name) const {
    // Compares with the name given at creation, so the logo answers to "parl" and not to "logo".
    for (Button* b : {help, quit, news, logo})
        if (std::strcmp(b->name, name) == 0) return b;
    return nullptr;
}
