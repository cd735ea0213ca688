#include "shell/ClientMain.h"

#include "framework/ErrorList.h"
#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Process.h"
#include "service/ApiState.h"
#include "service/ClientApi.h"
#include "shell/Break.h"
#include "shell/Error.h"
#include "shell/Globals.h"
#include "shell/InitHtmlResources.h"
#include "shell/Link.h"
#include "shell/MainLoop.h"
#include "shell/Param.h"
#include "ui/DisplayContext.h"
#include "ui/ImageTable.h"
#include "ui/InputRouters.h"
#include "ui/ToolkitHooks.h"

#include <cstdio>

namespace {

constexpr int kStartFailed = 255;

// The toolkit's fatal errors (a picture or widget that cannot be loaded) end
// the client as every other fatal error does.
void toolkitFatalHook(const char* text, int immediate) {
    theError->fatal(text, immediate);
}

// The errors that ended the main loop go to the trace and, since the trace
// is usually "nul", to the standard error output as well.
void reportLoopErrors(ErrorList& errors) {
    String text;
    while (errors.nextText(text)) {
        traceLog << "Error: " << text.text() << std::endl;
        std::fprintf(stderr, "Error: %s\n", text.text());
    }
}

void shutDown() {
    // The login process goes before the button pictures: its screens' buttons
    // point at them.
    delete theBoot;
    theBoot = nullptr;
    delete imageTable;
    delete theParam;
    theParam = nullptr;
    delete loopbackRouter;
    loopbackRouter = nullptr;
    delete mouseRouter;
    mouseRouter = nullptr;
    delete keyboardRouter;
    keyboardRouter = nullptr;
    StopDisplay(displayContext);
    pxExit();
    delete displayContext;
}

} // namespace

int clientMain(int argc, char** argv, BootFactory createBoot) {
    installBreakHandlers();
    connectCancelButton = nullptr;
    theError = new Error;
    setFatalHook(&toolkitFatalHook);
    if (pxInit() == -1) return kStartFailed;
    setToolkitTrace(&traceLog);
    theParam = new Param;
    theParam->parseArgs(argc, argv);
    theParam->read();
    if (theParam->readUsers() == -1) return kStartFailed;
    if (openLink(argc, argv) != 0) return kStartFailed;
    if (StartDisplay(new DisplayContext, theParam->videoMode) != 0) return kStartFailed;

    ErrorList errors;
    keyboardRouter = new KeyboardRouter("K", &errors);
    mouseRouter = new MouseRouter("M", &errors);
    loopbackRouter = new LoopbackRouter("L", &errors);
    theBoot = createBoot();
    (new ImageTable)->Load();
    if (initHtmlResources(displayContext->normalFont, displayContext->highFont,
                          displayContext->hotFont) != nullptr)
        return kStartFailed;

    Mboot_begin begin;
    loopbackRouter->send(&begin);
    runMainLoop();

    bool loopFailed = errors.lastCode() != 0;
    shutDown();
    if (loopFailed) reportLoopErrors(errors);
    std::int32_t code = theError->code();
    return loopFailed && code == 0 ? 1 : code;
}
