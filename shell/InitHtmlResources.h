#pragma once
// Gives the page viewer what it draws with, once at start-up.

class Font;

// Fills htmlResources from the three fonts, the display context and the image
// table, loading the viewer's own two fonts. Null on success, else the reason.
const char* initHtmlResources(Font* normal, Font* high, Font* hot);
