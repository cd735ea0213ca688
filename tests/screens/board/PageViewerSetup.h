#pragma once
// What the shell gives the page viewer at start-up, filled from the screen
// rig's display and image table, for the screens that host a viewer.

#include "html/Element.h"
#include "html/HtmlResources.h"
#include "ui/DisplayContext.h"
#include "ui/Font.h"
#include "ui/ImageTable.h"

inline void fillPageViewerResources() {
    htmlResources = HtmlResources{};
    htmlResources.textType = lookupElement("$T");
    htmlResources.optionType = lookupElement("OPTION");
    htmlResources.normalFont = displayContext->normalFont;
    htmlResources.highFont = displayContext->highFont;
    htmlResources.hotFont = displayContext->hotFont;
    htmlResources.bigFont = Font::Load("big", 255);
    htmlResources.linkFont = Font::Load("norm", 252);
    htmlResources.textCursor = displayContext->textCursor;
    auto images = [](int entry, BitMap*& up, BitMap*& down) {
        up = (*imageTable)[entry].up;
        down = (*imageTable)[entry].down;
    };
    images(56, htmlResources.submitUp, htmlResources.submitDown);
    images(57, htmlResources.checkUp, htmlResources.checkDown);
    images(58, htmlResources.listUpUp, htmlResources.listUpDown);
    images(59, htmlResources.listDownUp, htmlResources.listDownDown);
}

inline void clearPageViewerResources() {
    delete htmlResources.bigFont;
    delete htmlResources.linkFont;
    htmlResources = HtmlResources{};
}
