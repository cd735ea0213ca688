/*
 * Paints the shown page into its frame and finds the patch under a pointer position. displaypage
 * calls drawStripes, which settles the scroll position on a stripe's top and then runs the display
 * operation of every patch in the stripes it draws, reached through the patch's element type; the
 * d_ functions are such operations. hitPatch goes the other way, from screen to page coordinates,
 * and calls the patch's click handler. Both directions use page->position() as the offset, so hits
 * match the picture only while the position is the one last drawn.
 */
#include "html/Drawing.h"

#include "html/Element.h"
#include "html/Forms.h"
#include "html/Html.h"
#include "html/HtmlResources.h"
#include "service/ApiState.h"
#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/Font.h"
#include "ui/Frame.h"

#include <cstring>

// hitPatch clears it on entry and linkClick sets it, so after a hit test it tells whether a link
// lay under the pointer, whatever the handler returned.
Patch* hoverLinkPatch = nullptr;

namespace {

void drawStripe(Page* page, Stripe* stripe) {
    for (Patch* p = stripe->patches; p != nullptr; p = p->next)
        p->element->type->elementClass->display(page, stripe, p);
}

void setButton(Html* viewer, int index, int state) {
    if (Button* b = viewer->buttons[index]) b->SetState(static_cast<std::int8_t>(state));
}

Point framePoint(Page* page, Stripe* stripe, Patch* patch) {
    return Point(patch->x, stripe->top - page->position());
}

} // namespace

::Size frameSize(const Frame* frame) {
    return frame->rect.size;
}

void displaypage(Html* viewer, int redraw, int amount, int grey) {
    Page* page = viewer->shownPage();
    if (page == nullptr) return;
    // A position above the top becomes 0, and the page is then redrawn even if the caller asked
    // for no redraw.
    if (page->position() < 0) {
        page->position() = 0;
        redraw = 1;
    }
    if (redraw) {
        traceLine("displaypage");
        drawStripes(page, viewer->frame, viewer->canScrollUp, viewer->canScrollDown, amount);
        // Has to follow drawStripes, which writes both flags and would undo the zeros.
        if (grey) viewer->canScrollUp = viewer->canScrollDown = 0;
        int up = viewer->canScrollUp ? kButtonUp : kButtonGrey;
        int down = viewer->canScrollDown ? kButtonUp : kButtonGrey;
        setButton(viewer, kNavPageUp, up);
        setButton(viewer, kNavLineUp, up);
        setButton(viewer, kNavPageDown, down);
        setButton(viewer, kNavLineDown, down);
    }
    bool canGoBack = viewer->top > 0 || page->positionIndex > 0;
    setButton(viewer, kNavBack, !grey && canGoBack ? kButtonUp : kButtonGrey);
    setButton(viewer, kNavExit, grey ? kButtonGrey : kButtonUp);
}

void drawStripes(Page* page, Frame* frame, std::int32_t& up, std::int32_t& down, int amount) {
    haltControls(page);
    frame->SetOrigin(Point(0, 0));
    frame->Clear(1);
    const int h = frameSize(frame).h;
    std::int32_t& p = page->position();
    // Stripes are taken to be in order of their tops. A stripe that ends exactly at the position
    // counts as above it.
    Stripe* s = page->stripes;
    while (s != nullptr && s->top + s->height <= p)
        s = s->next;
    if (s == nullptr) {
        up = 1;
        down = 0;
        return;
    }
    // Scrolling down never leaves a stripe cut by the top edge.
    if (s->top < p && amount > 0 && s->next != nullptr) s = s->next;
    // p refers to the page's own position, so the snapped value is stored. With stripes at 0-30
    // and 30-50 and a position of 10, a positive amount gives 30, any other gives 0.
    p = s->top;
    up = s->top > 0 ? 1 : 0;
    for (; s != nullptr && s->top + s->height <= p + h; s = s->next)
        drawStripe(page, s);
    if (s == nullptr) {
        down = 0;
        return;
    }
    down = 1;
    // A stripe cut by the bottom edge is drawn only if more than a twentieth of the frame height
    // shows: at h = 400, 21 pixels are enough and 20 are not. down stays 1 either way.
    if (p + h - s->top > h / 20) drawStripe(page, s);
}

void drawPatch(Page* page, Stripe* stripe, Patch* patch) {
    Frame* frame = page->frame;
    int p = page->position();
    if (stripe->top + stripe->height <= p || stripe->top >= p + frameSize(frame).h) return;
    frame->SetOrigin(Point(0, 0));
    patch->element->type->elementClass->display(page, stripe, patch);
}

void drawMessage(Frame* frame, const char* text) {
    Font* font = htmlResources.normalFont;
    if (font == nullptr || text == nullptr) return;
    ::Size size = frameSize(frame);
    // The 4 extra pixels leave 2 above and 2 below the text: with a font height of 12 and a frame
    // 300 high, the band starts at 284 and the text at 286.
    int h = font->MaxSize().h + 4;
    Rect band(0, size.h - h, size.w, h);
    frame->SetOrigin(Point(0, 0));
    frame->Fill(band, 1);
    frame->PutBox(band, 0);
    Point pen(4, band.y() + 2);
    font->PutText(text, static_cast<int>(std::strlen(text)), frame, pen);
}

void d_none(Page*, Stripe*, Patch*) {}

void d_text(Page* page, Stripe* stripe, Patch* patch) {
    Font* font = patch->font;
    if (font == nullptr || patch->length == 0) return;
    Point pen = framePoint(page, stripe, patch);
    font->PutText(static_cast<const char*>(patch->content), patch->length, page->frame, pen);
}

void d_image(Page* page, Stripe* stripe, Patch* patch) {
    traceLine("d_image");
    // While content is null, each drawing asks the viewer for the image and hands over the patch,
    // so the request from here waits until the image's stripe is drawn.
    if (auto* image = static_cast<BitMap*>(patch->content)) {
        traceLine("patch->image != NULL");
        image->PutImage(page->frame, framePoint(page, stripe, patch));
        return;
    }
    auto* object = static_cast<ImageObject*>(patch->element->object);
    if (object->src.url != nullptr && currentViewer != nullptr)
        currentViewer->OpenUrl(page, stripe, patch, object->src.url, nullptr);
}

void d_hr(Page* page, Stripe* stripe, Patch* patch) {
    int y = stripe->top - page->position();
    // Keeps 20 pixels free on both sides: a patch width of 500 gives a rule from 20 to 480.
    page->frame->PutBox(Rect(20, y, patch->width - 40, 2), 0);
}

Patch* hitPatch(Display* display, Page* page, int event, Point screen, Button** pressed) {
    Frame* frame = page->frame;
    hoverLinkPatch = nullptr;
    // Points outside the frame belong to the hosting screen, not to the page.
    if (frame->rect.contains(screen)) {
        int p = page->position();
        int h = frameSize(frame).h;
        int x = screen.x - frame->rect.x();
        // With the frame at y 40 and the page at position 1000, a pointer at screen y 100 is at
        // page y 1060.
        int y = screen.y - frame->rect.y() + p;
        for (Stripe* s = page->stripes; s != nullptr && y < p + h; s = s->next) {
            if (s->top > y) break;
            if (y >= s->top + s->height) continue;
            // A handler that returns 0 does not end the search, even if it acted on the event; the
            // patches after it in the stripe are still tried.
            for (Patch* patch = s->patches; patch != nullptr; patch = patch->next)
                if (patch->x <= x && x < patch->x + patch->width &&
                    patchClick(patch)(display, patch, event, screen, pressed))
                    return patch;
        }
    }
    if (hoverLinkPatch == nullptr && display->cursorKind == kCursorHand)
        display->SetCursor(pageRequestPending ? kCursorWait : kCursorPointer);
    return nullptr;
}
