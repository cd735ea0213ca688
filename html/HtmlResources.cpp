/*
 * Defines the viewers' shared drawing resources and navigation buttons, null until filled.
 */
#include "html/HtmlResources.h"

HtmlResources htmlResources{};
Button* navButtons[kNavButtons] = {};
