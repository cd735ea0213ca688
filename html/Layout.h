#pragma once
// Layout: turns a page's element tree into stripes of patches, once, against
// the width of the viewer's frame. Each element class has a layout operation;
// containers save the layout state, change it for their children and put it
// back. The operations work on the current page.

#include "html/Page.h"

struct Element;

Stripe* NewStripe(Page* page);
Patch* NewPatch(Page* page, Element* element, int width, int height);
Stripe* lineBreak(Page* page, int gap);
// A patch of `length` characters of text in the current font.
Patch* textPatch(const char* text, int length, int width, Page* page, Element* element);
void layoutElements(Element* first);
void layoutPage(Page* page);
// Where a line begins after a break.
int lineStart(const Page* page);

void r_children(Element* element);
void r_head(Element* element);
void r_body(Element* element);
void r_heading(Element* element);
void r_font(Element* element);
void r_text(Element* element);
void r_br(Element* element);
void r_center(Element* element);
void r_p(Element* element);
void r_list(Element* element);
void r_li(Element* element);
void r_anchor(Element* element);
void r_image(Element* element);
void r_form(Element* element);
void r_hr(Element* element);
void r_none(Element* element);
