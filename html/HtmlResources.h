#pragma once
// What the page viewer draws with, filled once at start-up by the shell, and
// the navigation buttons that a screen hosting a viewer creates.

class BitMap;
class Button;
class Font;
struct ElementType;

struct HtmlResources {
    const ElementType* textType;   // "$T"
    const ElementType* optionType; // "OPTION"
    Font* normalFont;
    Font* highFont;
    Font* hotFont;
    Font* bigFont;
    Font* linkFont;
    BitMap* textCursor;
    BitMap* submitUp;
    BitMap* submitDown;
    BitMap* checkUp;
    BitMap* checkDown;
    BitMap* listUpUp;
    BitMap* listUpDown;
    BitMap* listDownUp;
    BitMap* listDownDown;
};

extern HtmlResources htmlResources;

// Indices into navButtons.
enum NavButton { kNavPageUp, kNavPageDown, kNavExit, kNavBack, kNavLineUp, kNavLineDown };
inline constexpr int kNavButtons = 6;

// Filled by the hosting screen before it creates its viewer.
extern Button* navButtons[kNavButtons];
