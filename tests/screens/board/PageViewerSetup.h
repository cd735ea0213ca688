#pragma once
// What the shell gives the page viewer at start-up, from the screen rig's
// display and image table, for the screens that host a viewer.

#include "html/HtmlResources.h"
#include "shell/InitHtmlResources.h"
#include "ui/DisplayContext.h"

#include <gtest/gtest.h>

#include <vector>

class Font;

inline void fillPageViewerResources() {
    const char* why = initHtmlResources(displayContext->normalFont, displayContext->highFont,
                                        displayContext->hotFont);
    EXPECT_EQ(why, nullptr) << why;
    // The viewer's own fonts live as long as the program, as the shell's do.
    static std::vector<Font*> kept;
    kept.push_back(htmlResources.bigFont);
    kept.push_back(htmlResources.linkFont);
}

inline void clearPageViewerResources() {
    htmlResources = HtmlResources{};
}
