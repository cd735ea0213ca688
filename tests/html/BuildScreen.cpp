/*
 * Sets up this build's fonts and pictures on a headless video backend so that pages can be laid
 * out and drawn without a window. The constructor resets the global input, video and resource
 * state, loads the display and the image table, and fills the global htmlResources only when both
 * succeed; the destructor takes this down again. Callers have to test ok() before they use the
 * screen, since a failed load is kept as text and not thrown.
 */
#include "BuildScreen.h"

#include "html/Element.h"
#include "html/HtmlResources.h"
#include "platform/input/InputHooks.h"
#include "platform/video/Graphics.h"
#include "platform/video/VideoBackend.h"
#include "ui/BitMap.h"
#include "ui/DisplayContext.h"
#include "ui/Font.h"
#include "ui/ImageFile.h"
#include "ui/ImageTable.h"
#include "ui/Keyboard.h"
#include "ui/MouseQueue.h"

#include <filesystem>

namespace fs = std::filesystem;

void resetHeadlessScreen() {
    platform::resetInput();
    platform::setVideoBackend(platform::makeHeadlessBackend());
    platform::resetGraphics();
    MouseQueue::reset();
    resetKeyboard();
    closeImageFile();
}

BuildScreen::BuildScreen() {
    resetHeadlessScreen();
    fs::path previous = fs::current_path();
    // The display and the image table load with the asset folder as current folder; the caller's
    // is put back before the early return, so a failed start restores it too.
    fs::current_path(PARLOMEX_UI_ASSET_DIR);
    context_ = new DisplayContext();
    table_ = new ImageTable();
    if (StartDisplay(context_) != 0)
        error_ = "the display did not start";
    else if (table_->Load() != 0)
        error_ = "the image table did not load";
    fs::current_path(previous);
    if (!ok()) return;
    htmlResources = HtmlResources{};
    htmlResources.textType = lookupElement("$T");
    htmlResources.optionType = lookupElement("OPTION");
    htmlResources.normalFont = context_->normalFont;
    htmlResources.highFont = context_->highFont;
    htmlResources.hotFont = context_->hotFont;
    htmlResources.bigFont = Font::Load("big", 255);
    htmlResources.linkFont = Font::Load("norm", 252);
    htmlResources.textCursor = context_->textCursor;
    auto images = [this](int entry, BitMap*& up, BitMap*& down) {
        up = (*table_)[entry].up;
        down = (*table_)[entry].down;
    };
    images(56, htmlResources.submitUp, htmlResources.submitDown);
    images(57, htmlResources.checkUp, htmlResources.checkDown);
    images(58, htmlResources.listUpUp, htmlResources.listUpDown);
    images(59, htmlResources.listDownUp, htmlResources.listDownDown);
}

BuildScreen::~BuildScreen() {
    // The resources point at fonts and pictures taken from the context and the table, so they are
    // cleared before either is deleted.
    htmlResources = HtmlResources{};
    delete table_;
    StopDisplay(context_);
    delete context_;
    closeImageFile();
}

void installHelpPages(const std::string& folder) {
    fs::path help = fs::path(folder) / "help";
    fs::create_directories(help);
    // Existing copies are overwritten, so installing twice into one folder works.
    for (const char* page : {"help.htm", "about.htm"})
        fs::copy_file(fs::path(PARLOMEX_SOURCE_DIR) / "assets/help" / page, help / page,
                      fs::copy_options::overwrite_existing);
    for (const auto& e : fs::directory_iterator(PARLOMEX_HELP_PICTURE_DIR))
        if (e.path().extension() == ".img")
            fs::copy_file(e.path(), help / e.path().filename(),
                          fs::copy_options::overwrite_existing);
}
