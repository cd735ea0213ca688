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
    // Fonts live as long as the program, as the shell's do.
    static Font* const big = Font::Load("big", 255);
    static Font* const link = Font::Load("norm", 252);
    htmlResources.bigFont = big;
    htmlResources.linkFont = link;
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
    htmlResources = HtmlResources{};
}
