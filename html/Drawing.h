#pragma once
// Drawing the shown page from its scroll position, the display operations of
// the element classes, and the hit test that routes pointer events to the
// patch under the pointer. Pages are drawn with the frame's scroll origin at
// (0, 0) and every patch moved up by the page's position, so that pages
// taller than the toolkit's 16-bit coordinates still draw; the controls of a
// page are placed where they show at each drawing.

#include "html/Page.h"

class Html;

// The link patch the running hit test passed over; null when none.
extern Patch* hoverLinkPatch;

void displaypage(Html* viewer, int redraw, int amount, int grey = 0);
void drawStripes(Page* page, Frame* frame, std::int32_t& up, std::int32_t& down, int amount);
// Draws one patch at once (an image that has just arrived), when it is in view.
void drawPatch(Page* page, Stripe* stripe, Patch* patch);
// A line of text across the foot of the frame: why something failed.
void drawMessage(Frame* frame, const char* text);

void d_none(Page* page, Stripe* stripe, Patch* patch);
void d_text(Page* page, Stripe* stripe, Patch* patch);
void d_image(Page* page, Stripe* stripe, Patch* patch);
void d_hr(Page* page, Stripe* stripe, Patch* patch);

Patch* hitPatch(Display* display, Page* page, int event, Point screen, Button** pressed);

::Size frameSize(const Frame* frame);
