// The parser's tree and the element objects.

#include "HtmlTestSupport.h"

#include "comms/ErrorOutput.h"
#include "html/Element.h"
#include "html/Parser.h"
#include "html/StringBuffer.h"

#include <cstdio>
#include <string>

using namespace htmltest;

namespace {

// Parses into the current page, so the caller needs an ArenaScope that outlives its use of the
// tree. Returns the first top-level element; its siblings follow through next. createObjects()
// then fills in the object of each element that the attribute tests read.
Element* parse(const std::string& html) {
    // Static, so the input outlives the call; the next call overwrites it.
    static std::vector<std::uint8_t> bytes;
    bytes.assign(html.begin(), html.end());
    PageSource in(bytes.data(), bytes.size());
    Element* root = parseDocument(in, currentPage);
    createObjects(root);
    return root;
}

// Each call has a page of its own. The dump is a separate string, so it stays valid when the arena
// goes at the end of the call.
std::string tree(const std::string& html) {
    ArenaScope arena;
    return treeDump(parse(html));
}

// Markup and the treeDump() text expected for it.
struct Case {
    const char* html;
    const char* tree;
};

// LI, P, BR and OPTION hold nothing, so the text behind them becomes their sibling. An end tag
// that matches no open element is ignored, as </h2> is inside H1. An ignored </p> still splits the
// text around it, whereas an unknown tag such as FONT leaves one joined text.
TEST(Parser, BuildsAndRepairsTheTree) {
    const Case cases[] = {
        {"<b>x</B>y", "(B 'x') 'y'"},                      // end tags ignore letter case
        {"<ul><li>a<li>b</ul>", "(UL (LI) 'a' (LI) 'b')"}, // LI holds nothing
        {"<b><i>x</b>y", "(B (I 'x')) 'y'"},               // </b> closes I, then B
        {"</form>x", "'x'"},                               // no FORM open
        {"<p>a</p>b", "(P) 'a' 'b'"},                      // the ignored end tag splits the text
        {"<font size=2>x</font>y", "'xy'"},                // unknown tags go, their text stays
        {"a  <b> b </b>  c", "'a  ' (B 'b ') 'c'"},        // blanks after a tag are dropped
        {"<br><br>", "(BR) (BR)"},
        {"<b>open", "(B 'open')"}, // the end of the file closes all
        {"<head><title>t</title></head><body>x</body>", "(HEAD (TITLE 't')) (BODY 'x')"},
        {"<a href=\"#n\">x</a>", "(A href=#n 'x')"},
        {"<select name=s><option value=1>One<option>Two</select>",
         "(SELECT name=s (OPTION value=1) 'One' (OPTION) 'Two')"},
        {"<h1></h2>x</h1>", "(H1 'x')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree(c.html), c.tree) << c.html;
}

TEST(Parser, DeepNestingStopsAtTheLimit) {
    ArenaScope arena;
    std::string html;
    for (int i = 0; i < 5000; ++i)
        html += "<b>";
    html += "x";
    int deepest = 0;
    Element* e = parse(html);
    // Counts the steps down from the first element, which itself counts as 0. The 5000 tags are
    // never closed, so without a limit each would nest in the one before.
    while (e != nullptr && e->firstChild != nullptr) {
        e = e->firstChild;
        ++deepest;
    }
    EXPECT_EQ(deepest, kMaxNesting);
}

// A finished buffer holds its text, the NUL and one more byte: the 20 character HREF ends with a
// capacity of 22, "some text" with 11. Trimming works only on the newest block of the arena, so
// this also checks that each buffer is trimmed before anything else is allocated.
TEST(Parser, FinishedValuesAndTextsKeepNoSpareRoom) {
    ArenaScope arena;
    Element* e = parse("<A HREF=\"a_long_page_name.htm\">some text<b>x</b></A>");
    ASSERT_NE(e, nullptr);
    StringBuffer* value = e->attributes[0].value;
    EXPECT_EQ(value->capacity, value->length + 2);
    StringBuffer* text = e->firstChild->text;
    EXPECT_EQ(text->capacity, text->length + 2);
}

TEST(Parser, UrlsPointIntoTheirAttributeAndCopyOnlyThePartBeforeTheHash) {
    ArenaScope arena;
    Element* e = parse("<A HREF=\"plain.htm\">x</A><A HREF=\"page.htm#part\">y</A>");
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->next, nullptr);
    const char* plain = stringAttribute(e, "href");
    auto* a = static_cast<AnchorObject*>(e->object);
    // Compares addresses, not text: a URL without '#' must be the attribute's own characters, not
    // a copy.
    EXPECT_EQ(a->href.url, plain);
    const char* hashed = stringAttribute(e->next, "href");
    a = static_cast<AnchorObject*>(e->next->object);
    // The part before '#' needs a NUL of its own, which cannot be written into the attribute
    // without cutting it short, hence the copy.
    EXPECT_STREQ(a->href.url, "page.htm");
    // The anchor runs to the attribute's own end and needs no copy. "page.htm" is 8 characters
    // with '#' at index 8, so it starts at 9.
    EXPECT_EQ(a->href.anchor, hashed + 9);
    EXPECT_STREQ(hashed, "page.htm#part"); // the attribute itself is left whole
}

TEST(Parser, LookupIgnoresCaseAndKnowsTheTable) {
    EXPECT_EQ(lookupElement("blockquote"), lookupElement("BLOCKQUOTE"));
    EXPECT_NE(lookupElement("xmp"), nullptr);
    EXPECT_NE(lookupElement("$T"), nullptr);
    // A name without a table entry gives null; such tags vanish from the tree and leave their
    // text.
    EXPECT_EQ(lookupElement("FONT"), nullptr);
    EXPECT_EQ(lookupElement(""), nullptr);
    // Container 0 goes with the tree test above, where the text of an LI stands beside it and not
    // in it.
    EXPECT_EQ(lookupElement("LI")->container, 0);
    EXPECT_EQ(lookupElement("OL")->parameter, 1);
    EXPECT_EQ(lookupElement("MENU")->parameter, -1);
}

// The checks walk the top-level siblings in the order of the markup, one e->next per element, so a
// new element in the string needs its step at the same place below. The texts inside A and H3 are
// children and are not met on the way.
TEST(ElementObjects, ReadTheirAttributes) {
    ArenaScope arena;
    Element* e = parse("<input type=text size=abc maxlength=7>"
                       "<option selected>"
                       "<a href=\"page.htm#part\" name=top>x</a>"
                       "<a href=\"#only\">y</a>"
                       "<a href=#bare>z</a>"
                       "<a href=\"p#\">w</a>"
                       "<img src=\"pic.img\" width=30 height=\"20\" align=LEFT alt=A>"
                       "<img alt=none width=5>"
                       "<h3>t</h3><h9>u</h9>"
                       "<input size=99999999999>");
    auto* input = static_cast<InputObject*>(e->object);
    EXPECT_STREQ(input->type, "text");
    // A size that is no number reads as 0.
    EXPECT_EQ(input->size, 0);
    EXPECT_EQ(input->maxlength, 7);
    e = e->next;
    EXPECT_EQ(static_cast<OptionObject*>(e->object)->selected, 1);
    // Without a value attribute the value stays null; the option's text is not put in its place.
    EXPECT_EQ(static_cast<OptionObject*>(e->object)->value, nullptr);
    e = e->next;
    auto* a = static_cast<AnchorObject*>(e->object);
    EXPECT_STREQ(a->href.url, "page.htm");
    EXPECT_STREQ(a->href.anchor, "part");
    EXPECT_STREQ(a->name, "top");
    e = e->next;
    a = static_cast<AnchorObject*>(e->object);
    // A reference within the page has an empty URL, not a null one; null is what an image without
    // src gets below.
    EXPECT_STREQ(a->href.url, "");
    EXPECT_STREQ(a->href.anchor, "only");
    e = e->next;
    a = static_cast<AnchorObject*>(e->object);
    EXPECT_STREQ(a->href.url, ""); // a bare value stops at the '#'
    EXPECT_EQ(a->href.anchor, nullptr);
    e = e->next;
    a = static_cast<AnchorObject*>(e->object);
    EXPECT_STREQ(a->href.url, "p");
    // Nothing behind the '#' means no anchor at all, rather than an empty one.
    EXPECT_EQ(a->href.anchor, nullptr);
    e = e->next;
    auto* img = static_cast<ImageObject*>(e->object);
    EXPECT_STREQ(img->src.url, "pic.img");
    EXPECT_EQ(img->width, 30);
    EXPECT_EQ(img->height, 20);
    EXPECT_EQ(img->align, kAlignLeft);
    EXPECT_STREQ(img->alt, "A");
    e = e->next;
    img = static_cast<ImageObject*>(e->object);
    EXPECT_EQ(img->src.url, nullptr); // without src only alt is read
    // The markup says width=5, yet it stays 0.
    EXPECT_EQ(img->width, 0);
    EXPECT_EQ(img->align, 0);
    e = e->next;
    EXPECT_EQ(static_cast<HeadingObject*>(e->object)->level, 3);
    e = e->next;
    EXPECT_TRUE(isTextElement(e)); // H9 is no tag: only its text stays
    e = e->next;
    // Too large even for 32 bits, the number is held at 32767 instead of wrapping round.
    EXPECT_EQ(static_cast<InputObject*>(e->object)->size, 32767);
}

} // namespace

namespace {

// Everything written to the debug error output while parsing.
std::string warnings(const std::string& html) {
    std::FILE* out = std::tmpfile();
    // The output is redirected only while tree() runs, whose result is not needed. It is reset
    // before the file is closed, so that later messages do not go to a closed stream.
    setErrorOutput(out);
    tree(html);
    setErrorOutput(nullptr);
    std::string text;
    // Besides going back to the start, this is the repositioning that C requires between writing
    // to a stream and reading from it.
    std::rewind(out);
    // An int, so that a byte of 255 is not taken for EOF.
    for (int c; (c = std::fgetc(out)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

TEST(Parser, MalformedMarkupIsReportedOnTheDebugOutput) {
    // lexLine runs on from page to page and is not reset, so the expected numbers come from its
    // present value and not from 1.
    int line = lexLine;
    // Two messages from one tag: the stray word ends the end tag early, and then no B is open for
    // it to close.
    EXPECT_EQ(warnings("</b x>"), std::to_string(line) + ": missing > in end tag b\n"
                                                         "no open tag for /B\n");
    // The markup has no newline, so lexLine is the same whether it is read before or after the
    // parse.
    EXPECT_EQ(warnings("<!-- open"), "EOF in comment at line " + std::to_string(lexLine) + "\n");
    EXPECT_EQ(warnings("<a href=\"x"), "end-of-file in string\n");
    EXPECT_EQ(warnings("<a b=<c>"), "< in attribute: missing > delimiter?\n");
    EXPECT_EQ(warnings("<b>fine</b>"), "");
}

} // namespace
