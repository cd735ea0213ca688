/*
 * Turns an element tree into stripes, the horizontal bands of a page, and patches, the pieces side
 * by side in them. layoutPage opens the first line and walks the tree, and each element's class
 * supplies the function that adds patches, breaks lines or changes the layout state for its
 * children. Such changes are saved and put back, so fonts, links and margins nest. The functions
 * work on currentPage, which must be the page given to layoutPage, and NewPatch needs the stripe
 * that its first lineBreak makes.
 */
#include "html/Layout.h"

#include "html/Element.h"
#include "html/Forms.h"
#include "html/HtmlResources.h"
#include "html/StringBuffer.h"
#include "service/ApiState.h"
#include "ui/Font.h"
#include "ui/ToolkitMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxWord = 126;
constexpr int kMaxRun = 255;
constexpr int kHeadingGap = 16;
constexpr int kRuleGap = 10;
constexpr int kRuleHeight = 10;
// Stripes below this stay at it, so that a top plus a stripe's or the
// frame's height still fits 32 bits; no page is read that far down.
constexpr std::int64_t kMaxPageHeight = std::int64_t(1) << 30;

// Ends the program when memory runs out, so callers get no null. The memory is raw until the
// caller assigns a fresh value.
template <class T>
T* layoutAlloc(const char* failure) {
    auto* p = static_cast<T*>(toolkitAlloc(sizeof(T)));
    if (p == nullptr) {
        std::fputs(failure, stderr);
        std::exit(1);
    }
    return p;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int fontHeight(const Font* font) {
    return font->MaxSize().h;
}

// Lays out the children with the state as the caller set it, then restores it.
void childrenWith(Page* page, Element* e, const LayoutState& saved) {
    layoutElements(e->firstChild);
    page->state = saved;
}

Font* headingFont(int level) {
    if (level == 1) return htmlResources.bigFont;
    if (level == 2) return htmlResources.hotFont;
    return htmlResources.normalFont;
}

} // namespace

int lineStart(const Page* page) {
    return page->state.leftMargin + page->state.indent;
}

// Closes the current stripe and starts one below it. Centring happens here, because the width used
// is known only when a stripe is finished.
Stripe* NewStripe(Page* page) {
    Stripe* previous = page->currentStripe;
    // An empty band of no height is taken again: it would only lie between
    // its neighbours at the same top, and pages break lines by the thousand.
    page->lastPatch = nullptr;
    if (previous != nullptr && previous->patches == nullptr && previous->height == 0) {
        // An anchor name already on the stripe stays, so a named place survives a repeated break.
        previous->used = 0;
        previous->alignment = page->state.alignment;
        return previous;
    }
    auto* s = layoutAlloc<Stripe>("Out of memory in NewStripe\n");
    if (previous != nullptr && previous->alignment == kAlignStripeCentre &&
        previous->used < page->viewWidth) {
        // With a view of 400 and 300 used, the patches move 50 to the right.
        int shift = (page->viewWidth - previous->used) / 2;
        for (Patch* p = previous->patches; p != nullptr; p = p->next)
            p->x += shift;
    }
    *s = Stripe{};
    if (previous != nullptr)
        s->top = static_cast<std::int32_t>(
            std::min(std::int64_t(previous->top) + previous->height, kMaxPageHeight));
    s->alignment = page->state.alignment;
    *page->stripeTail = s;
    page->stripeTail = &s->next;
    page->currentStripe = s;
    return s;
}

Patch* NewPatch(Page* page, Element* element, int width, int height) {
    auto* p = layoutAlloc<Patch>("Out of memory in NewPatch\n");
    Stripe* s = page->currentStripe;
    *p = Patch{};
    p->x = s->used;
    p->width = width;
    // The patch keeps its height in 16 bits, so a taller element is cut to 32767, while the stripe
    // below takes the uncut height.
    p->height = static_cast<std::int16_t>(std::min(height, 32767));
    p->element = element;
    setPatchClick(p, page->state.click);
    p->link = page->state.link;
    if (page->lastPatch != nullptr)
        page->lastPatch->next = p;
    else
        s->patches = p;
    page->lastPatch = p;
    s->used += width;
    if (height > s->height) s->height = height;
    return p;
}

// A gap is a stripe without patches, whose height keeps the second NewStripe from taking it again.
// Repeated breaks with gap 0 add nothing, while gaps add up: two of 16 leave 32.
Stripe* lineBreak(Page* page, int gap) {
    Stripe* s = NewStripe(page);
    if (gap > 0) {
        s->height = gap;
        s = NewStripe(page);
    }
    s->used = lineStart(page);
    return s;
}

// The text is not copied, so it must live as long as the patch.
Patch* textPatch(const char* text, int length, int width, Page* page, Element* element) {
    Font* font = page->state.font;
    Patch* p = NewPatch(page, element, width, fontHeight(font));
    p->content = const_cast<char*>(text);
    p->length = static_cast<std::int16_t>(length);
    p->font = font;
    return p;
}

void layoutElements(Element* first) {
    for (Element* e = first; e != nullptr; e = e->next)
        e->type->elementClass->layout(e);
}

void layoutPage(Page* page) {
    lineBreak(page, 4);
    layoutElements(page->root);
}

// Runs of whole words, one patch per run and line. The runs are cut from the
// element's own text, which is closed up in place to single blanks (each word
// at most 126 characters and one blank): layout runs once, and a patch then
// needs no copy of its text.
void r_text(Element* e) {
    Page* page = currentPage;
    Font* font = page->state.font;
    char* text = e->text->text();
    const int n = e->text->length;
    const int blankWidth = font->CharWidth(' ');
    int read = 0, write = 0;
    int runStart = 0, runLength = 0, runWidth = 0;
    // Each round takes one word. It joins the pending run while it fits the line; otherwise the
    // run is placed, the line broken, and the word starts the next run. Writing never overtakes
    // reading by more than a word's closing blank, so no unread word is overwritten.
    for (;;) {
        while (read < n && isBlank(text[read]))
            ++read;
        if (read >= n) break;
        int wordStart = write, kept = 0, width = blankWidth;
        for (; read < n && !isBlank(text[read]); ++read) {
            if (kept == kMaxWord) continue;
            text[write++] = text[read];
            width += font->CharWidth(static_cast<unsigned char>(text[read]));
            ++kept;
        }
        text[write++] = ' ';
        int wordLength = kept + 1;
        // The stripe's used width does not include the pending run yet, so the test adds it: with
        // 100 left, a run of 70 takes a word of 29 but not of 30.
        int room = page->viewWidth - page->currentStripe->used;
        if (runWidth + width < room && runLength + wordLength < kMaxRun) {
            runLength += wordLength;
            runWidth += width;
            continue;
        }
        if (runLength > 0) {
            textPatch(text + runStart, runLength, runWidth, page, e);
            lineBreak(page, 0);
        } else if (page->currentStripe->used > lineStart(page)) {
            // Other elements filled this line: the word starts the next one.
            lineBreak(page, 0);
        }
        // A word wider than the view still starts a run, so it gets a line of its own.
        runStart = wordStart;
        runLength = wordLength;
        runWidth = width;
    }
    // The buffer keeps room for the one byte a closed-up text can gain.
    e->text->length = write;
    text[write] = '\0';
    if (runLength > 0) {
        if (runWidth >= page->viewWidth - page->currentStripe->used) lineBreak(page, 0);
        textPatch(text + runStart, runLength, runWidth, page, e);
    }
}

void r_children(Element* e) {
    layoutElements(e->firstChild);
}

void r_head(Element*) {}

void r_none(Element*) {}

void r_body(Element* e) {
    layoutElements(e->firstChild);
}

void r_heading(Element* e) {
    // An empty heading leaves no gaps.
    if (e->firstChild == nullptr) return;
    Page* page = currentPage;
    LayoutState saved = page->state;
    page->state.font = headingFont(static_cast<HeadingObject*>(e->object)->level);
    lineBreak(page, kHeadingGap);
    layoutElements(e->firstChild);
    lineBreak(page, kHeadingGap);
    page->state = saved;
}

void r_font(Element* e) {
    if (e->firstChild == nullptr) return;
    Page* page = currentPage;
    LayoutState saved = page->state;
    int style = static_cast<FontObject*>(e->object)->style;
    page->state.font = style == 1 ? htmlResources.highFont : htmlResources.hotFont;
    childrenWith(page, e, saved);
}

void r_br(Element*) {
    lineBreak(currentPage, 0);
}

void r_p(Element*) {
    Page* page = currentPage;
    lineBreak(page, fontHeight(page->state.font));
}

void r_center(Element* e) {
    Page* page = currentPage;
    LayoutState saved = page->state;
    page->state.alignment = kAlignStripeCentre;
    // Must follow the change of alignment, because a stripe takes its alignment when it is made or
    // taken again.
    lineBreak(page, 0);
    childrenWith(page, e, saved);
    // With the outer state back, this break centres the last stripe inside and opens one with the
    // outer alignment.
    lineBreak(page, 0);
}

// From margin and indent 0 and a font 8 wide, d is 16 and lines begin at 32; in a nested list they
// begin at 48. The saved state also brings back the outer list's count.
void r_list(Element* e) {
    Page* page = currentPage;
    LayoutState saved = page->state;
    int d = 2 * page->state.font->MaxSize().w;
    page->state.leftMargin += d;
    page->state.indent = d;
    page->state.listCounter = e->type->parameter;
    lineBreak(page, 0);
    childrenWith(page, e, saved);
}

// Takes the indent off the margin for the marker's line, so the marker fills the indent and the
// text after it begins at lineStart: 16 and 32 in the example of r_list. The state is not
// restored, so the count lasts to the next item.
void r_li(Element* e) {
    Page* page = currentPage;
    LayoutState& state = page->state;
    state.leftMargin -= state.indent;
    lineBreak(page, 0);
    const char* marker = "";
    int length = 0;
    // 0 gives a star and -1 an empty marker; any other value is the next number, so a count of 1
    // gives "1." and then "2.".
    if (state.listCounter == 0) {
        marker = "*  ";
        length = 3;
    } else if (state.listCounter != -1) {
        char number[16];
        length = std::snprintf(number, sizeof number, "%d.", state.listCounter++);
        // The patch keeps only a pointer, and the array ends with this block.
        marker = copyText(number, static_cast<std::size_t>(length));
    }
    textPatch(marker, length, state.indent, page, e);
    state.leftMargin += state.indent;
}

void r_anchor(Element* e) {
    Page* page = currentPage;
    auto* anchor = static_cast<AnchorObject*>(e->object);
    // A later name on the same stripe replaces this one.
    if (anchor->name != nullptr) page->currentStripe->anchor = anchor->name;
    if (anchor->href.url == nullptr) {
        layoutElements(e->firstChild);
        return;
    }
    LayoutState saved = page->state;
    page->state.font = htmlResources.linkFont;
    page->state.click = linkClick;
    page->state.link = e;
    childrenWith(page, e, saved);
}

void r_image(Element* e) {
    traceLine("r_image");
    Page* page = currentPage;
    auto* image = static_cast<ImageObject*>(e->object);
    if (page->currentStripe->used + image->width > page->viewWidth) lineBreak(page, 0);
    NewPatch(page, e, image->width, image->height);
}

// Patches inside get the form as their link in place of a surrounding A, and r_input finds the
// form in the state. The click handler stays as it was.
void r_form(Element* e) {
    Page* page = currentPage;
    LayoutState saved = page->state;
    page->state.link = e;
    page->state.form = e;
    childrenWith(page, e, saved);
}

// The breaks on both sides give the rule a stripe to itself.
void r_hr(Element* e) {
    Page* page = currentPage;
    lineBreak(page, kRuleGap);
    NewPatch(page, e, page->viewWidth, kRuleHeight);
    lineBreak(page, kRuleGap);
}
