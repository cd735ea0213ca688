/*
 * Reacts to the shell's messages: the boot message draws a button or provokes an error, as the
 * environment variable says, and each key message is printed until Esc ends the run.
 */
#include "ProbeBoot.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "shell/Error.h"
#include "shell/Globals.h"
#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/DisplayContext.h"
#include "ui/Frame.h"
#include "ui/ImageTable.h"
#include "ui/InputRouters.h"
#include "ui/WidgetLoaders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kSetupButton = 34;

// An unset variable, an empty one and an unknown value all end up at the normal drawing in
// begin().
std::string mode() {
    const char* m = std::getenv("PROBE_BOOT");
    return m != nullptr ? m : "";
}

} // namespace

ProbeBoot::ProbeBoot()
    : mouse_(mouseRouter, this), loopback_(loopbackRouter, this), keyboard_(keyboardRouter, this) {}

ProbeBoot::~ProbeBoot() {
    // Still null when begin() returned early or never ran, which delete accepts.
    delete button_;
}

void ProbeBoot::begin() {
    std::string m = mode();
    if (m == "overflow") {
        // Each message fits; together they overflow the router's queue.
        std::string text(1500, 'x');
        Mdisperror report{String(text.c_str()), 0, 1};
        for (int i = 0; i < 2; ++i)
            loopback_.sendTo(&report, loopback_.address());
        return;
    }
    if (m == "fatal-picture") {
        new_BitMap("nosuchpicture");
        return;
    }
    displayContext->fullFrame->Clear(1);
    button_ = new_Button("bsetupup", displayContext->fullFrame, Rect(304, 327, 99, 22),
                         imageTable->entry(kSetupButton));
    button_->Show();
    std::printf("boot begun\n");
    // Standard output is fully buffered when it goes to a pipe or file, so without the flush a
    // waiting reader would see the line late.
    std::fflush(stdout);
}

void ProbeBoot::service(Message* m) {
    switch (m->kind()) {
    case Mboot_begin::Kind:
        begin();
        break;
    case Mkey::Kind: {
        int key = static_cast<Mkey*>(m)->key;
        std::printf("key %d\n", key);
        std::fflush(stdout);
        if (key == 27) theError->exit(0);
        break;
    }
    default:
        break;
    }
}
