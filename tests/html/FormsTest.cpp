// Form controls under the pointer and keys, and the text a submission sends.

#include "HtmlTestSupport.h"

#include "html/Element.h"
#include "html/Forms.h"
#include "html/Html.h"
#include "ui/Button.h"
#include "ui/Field.h"
#include "ui/Keyboard.h"
#include "ui/ScrollBox.h"
#include "ui/TextBox.h"

#include <string>

using namespace htmltest;

namespace {

// The patch keeps its handler in a form that only the listed functions survive, so each one is set
// and read back on a fresh zeroed patch.
TEST(PatchClick, EveryHandlerIsKeptAndAnUnknownOneDoesNothing) {
    const ClickHandler handlers[] = {noClick,       linkClick,   inputClick,
                                     textareaClick, selectClick, submitClick};
    for (ClickHandler h : handlers) {
        Patch patch{};
        setPatchClick(&patch, h);
        EXPECT_EQ(patchClick(&patch), h);
    }
    Patch patch{};
    // A known handler goes in first, so the last check shows that the unknown one replaces it with
    // noClick and does not leave linkClick in place.
    setPatchClick(&patch, linkClick);
    setPatchClick(&patch, [](Display*, Patch*, int, Point, Button**) { return 1; });
    EXPECT_EQ(patchClick(&patch), noClick);
}

// Tests pick controls by their index in the page's markup, so adding a control to a test page
// shifts every index after it.
class FormsTest : public ViewerTest {
protected:
    // The patches of the shown page's controls, in document order.
    std::vector<Patch*> controls() {
        // Stripes are walked from the top and patches along each stripe. Patches without an
        // object, such as plain text, are passed over, and so are objects of other kinds.
        std::vector<Patch*> out;
        for (Stripe* s = viewer_->shownPage()->stripes; s != nullptr; s = s->next)
            for (Patch* p = s->patches; p != nullptr; p = p->next)
                if (p->element->object != nullptr && (p->element->object->kind == kInputObject ||
                                                      p->element->object->kind == kSelectObject ||
                                                      p->element->object->kind == kTextAreaObject))
                    out.push_back(p);
        // The pointers belong to the shown page. They must be fetched again after another open(),
        // which deletes the viewer.
        return out;
    }
    // A point inside a widget placed by the last drawing.
    static Point inside(const Rect& r, int dx = 2, int dy = 2) {
        // Widget rectangles are relative to the frame while Mouse() takes screen points, hence the
        // frame's origin. The default offset of 2 lands just inside the top left corner; a larger
        // one reaches a later line or leaves the widget.
        return Point(kFrame.x() + r.x() + dx, kFrame.y() + r.y() + dy);
    }
    // The cast is unchecked: the patch must be an input, not a select or a text area, and its
    // imageButton is what radios, check boxes and submit buttons use.
    Button* button(Patch* p) { return static_cast<InputObject*>(p->element->object)->imageButton; }
    // Going through unsigned char keeps a character above 127 from turning into a negative key
    // code.
    void type(const std::string& keys) {
        for (char c : keys)
            viewer_->Key(static_cast<unsigned char>(c));
    }
    // A submission is only a queued message until pump() collects it. "(nothing)" means that no
    // form has arrived, whereas an empty string is a form sent without data. Forms accumulate in
    // the script, so a call with no new submission returns the last one again.
    std::string submitted(ChunkScript& script) {
        script.pump();
        return script.forms.empty() ? "(nothing)" : script.forms.back().data;
    }
};

// Indices: 0 and 1 are the radios of group r, 2 the check box also named r, 3 the check box c, 4
// the submit button and 5 the radio outside the form.
TEST_F(FormsTest, RadioButtonsOfOneNameTurnEachOtherOff) {
    ChunkScript script;
    page("f.htm", "<form action=\"/vote\"><input type=radio name=r value=1>"
                  "<input type=radio name=r value=2><input type=checkbox name=r value=3>"
                  "<input type=checkbox name=c value=on><input type=submit name=s></form>"
                  "<input type=radio name=r value=outside>");
    open(localUrl("f.htm"));
    std::vector<Patch*> c = controls();
    ASSERT_EQ(c.size(), 6u);
    click(inside(button(c[2])->rect)); // the check box named like the group
    click(inside(button(c[3])->rect));
    EXPECT_EQ(button(c[2])->GetState(), kButtonDown);
    click(inside(button(c[0])->rect));
    EXPECT_EQ(button(c[0])->GetState(), kButtonDown);
    // The group is made by name, not by type: pressing a radio also clears a check box of that
    // name.
    EXPECT_EQ(button(c[2])->GetState(), kButtonUp);
    click(inside(button(c[1])->rect));
    EXPECT_EQ(button(c[0])->GetState(), kButtonUp);
    EXPECT_EQ(button(c[1])->GetState(), kButtonDown);
    EXPECT_EQ(button(c[3])->GetState(), kButtonDown); // another name
    click(inside(button(c[5])->rect));                // outside the form: a group of its own
    EXPECT_EQ(button(c[1])->GetState(), kButtonDown);
    // Shown with their down image.
    Rect on = button(c[1])->rect;
    // The down picture is one solid square, so every pixel of the button must have its colour.
    EXPECT_EQ(
        count(Rect(kFrame.x() + on.x(), kFrame.y() + on.y(), on.w(), on.h()), kCheckDownColour),
        kCheckSize * kCheckSize);
    click(inside(button(c[4])->rect));
    // Controls that are down give one "name=value" line each, in document order. Radio 1 and the
    // check box r are up by now, and the submit button adds no line for its own name.
    EXPECT_EQ(submitted(script), "r=2\nc=on\n");
    EXPECT_EQ(script.forms.back().action, "/vote");
    EXPECT_EQ(script.announcements, 1);
}

// A link between the form and a radio must not split the group, so the search for the form has to
// pass through the enclosing link.
TEST_F(FormsTest, RadiosInsideLinksGroupWithTheirForm) {
    page("f.htm", "<form action=go><input type=radio name=r value=1>"
                  "<a href=\"x.htm\"><input type=radio name=r value=2></a>"
                  "<a href=\"y.htm\"><input type=radio name=r value=3></a></form>");
    open(localUrl("f.htm"));
    std::vector<Patch*> c = controls();
    ASSERT_EQ(c.size(), 3u);
    click(inside(button(c[0])->rect));
    click(inside(button(c[1])->rect)); // inside a link: still one group with the form's
    EXPECT_EQ(button(c[0])->GetState(), kButtonUp);
    EXPECT_EQ(button(c[1])->GetState(), kButtonDown);
    click(inside(button(c[2])->rect)); // across links
    EXPECT_EQ(button(c[1])->GetState(), kButtonUp);
    EXPECT_EQ(button(c[2])->GetState(), kButtonDown);
    // Following a link would have raised top to 1.
    EXPECT_EQ(viewer_->top, 0); // a control is no link
}

// Indices: 0 is the button outside any form, 1 the one in a form without an action, 2 the text
// field and 3 the button that can send.
TEST_F(FormsTest, ASubmitButtonSendsOnlyInAFormWithAnActionAndOnlyWhenReleasedOnIt) {
    ChunkScript script;
    page("f.htm", "<input type=submit name=loose><br><form><input type=submit name=none></form>"
                  "<form action=go><input type=text name=t><input type=submit name=s></form>");
    open(localUrl("f.htm"));
    std::vector<Patch*> c = controls();
    ASSERT_EQ(c.size(), 4u);
    // These two do not even go down: the press leaves no pressed button, so the release has
    // nothing to act on.
    for (int i : {0, 1}) {
        viewer_->Mouse(2, inside(button(c[i])->rect));
        EXPECT_EQ(viewer_->pressed, nullptr) << i;
        EXPECT_EQ(button(c[i])->GetState(), kButtonUp) << i;
        viewer_->Mouse(3, inside(button(c[i])->rect));
    }
    // Pressed, then the pointer leaves the button before the release.
    Button* send = button(c[3]);
    viewer_->Mouse(2, inside(send->rect));
    EXPECT_EQ(viewer_->pressed, send);
    EXPECT_EQ(send->GetState(), kButtonDown);
    // Counted from the left edge, the width plus 5 lies 5 pixels beyond the right edge, still at
    // the button's height.
    Point off = inside(send->rect, send->rect.w() + 5);
    viewer_->Mouse(1, off);
    EXPECT_EQ(send->GetState(), kButtonUp);
    // Leaving the button forgets the press, which is why the release that follows sends nothing.
    EXPECT_EQ(viewer_->pressed, nullptr);
    viewer_->Mouse(3, off);
    EXPECT_EQ(submitted(script), "(nothing)");
    EXPECT_EQ(viewer_->message, nullptr);
    click(inside(send->rect));
    // An empty text field is still sent, with nothing after the equals sign.
    EXPECT_EQ(submitted(script), "t=\n");
}

TEST_F(FormsTest, AListOfVeryLongOptionsStaysWithinTheScreensGeometry) {
    page("f.htm", "<form action=go><select name=s><option>" + std::string(5000, 'w') +
                      "<option>short</select></form>");
    open(localUrl("f.htm"));
    Patch* p = controls()[0];
    auto* list = static_cast<ScrollBox*>(p->content);
    // As wide as a text field of the largest size: 1000 characters.
    EXPECT_EQ(p->width, 1000 * kGlyphW + kCheckSize + 10);
    // The rest of the patch's width is for the arrows beside the list: of 1000 * kGlyphW +
    // kCheckSize + 10, the list keeps 1000 * kGlyphW + 6.
    EXPECT_EQ(list->rect.w(), p->width - kCheckSize - 4);
    // One glyph height plus 2 falls in the second line, so the option after the very long one can
    // still be chosen.
    click(inside(list->rect, 2, kGlyphH + 2));
    EXPECT_EQ(list->GetState(), 1);
}

// The submit button comes first in the markup, so this fails if only controls ahead of it are
// collected. Indices: 0 button, 1 text field, 2 select, 3 text area, 4 check box.
TEST_F(FormsTest, EveryControlOfTheFormIsSentWhereverTheButtonIs) {
    ChunkScript script;
    page("f.htm", "<form action=go><input type=submit><input type=text name=t size=5>"
                  "<select name=s><option value=a>One<option>Two</select>"
                  "<textarea name=n rows=3 cols=5></textarea>"
                  "<input type=checkbox name=off value=x></form>");
    open(localUrl("f.htm"));
    std::vector<Patch*> c = controls();
    ASSERT_EQ(c.size(), 5u);
    click(inside(static_cast<InputObject*>(c[1]->element->object)->textField->rect));
    type("hi");
    auto* list = static_cast<ScrollBox*>(c[2]->content);
    click(inside(list->rect, 2, kGlyphH + 2)); // the second line
    EXPECT_EQ(list->GetState(), 1);
    auto* area = static_cast<TextBox*>(c[3]->content);
    click(inside(area->rect, 2, 2 * kGlyphH + 2)); // the third line
    type("cd");
    viewer_->Key(key::Enter); // wraps to the first line
    type("ab");
    EXPECT_EQ(static_cast<InputObject*>(c[1]->element->object)->textField->GetText(),
              std::string("hi"));
    click(inside(button(c[0])->rect));
    // An option without a value sends its text, here Two. Each text area line is followed by a
    // bar, so "ab", an empty line and "cd" become "ab||cd|". The check box is up and is left out.
    EXPECT_EQ(submitted(script), "t=hi\ns=Two\nn=ab||cd|\n");
    click(inside(list->rect, 2, 2));
    click(inside(button(c[0])->rect));
    // The first option has a value, so "a" is sent in place of its text One. The page stays usable
    // after a submission and the other controls keep their contents.
    EXPECT_EQ(submitted(script), "t=hi\ns=a\nn=ab||cd|\n");
}

TEST_F(FormsTest, ASelectWithNothingChosenSendsNothing) {
    ChunkScript script;
    page("f.htm", "<form action=go><select name=s><option>One</select>"
                  "<input type=submit></form>");
    open(localUrl("f.htm"));
    click(inside(button(controls()[1])->rect));
    // The form itself does go out, with empty data; a form that was not sent would give
    // "(nothing)".
    EXPECT_EQ(submitted(script), "");
}

// Keys go to whichever widget has the focus, so focusedField and focusedTextArea must not both be
// set.
TEST_F(FormsTest, FocusMovesBetweenAFieldAndATextArea) {
    page("f.htm", "<form action=go><input type=text name=t size=5>"
                  "<textarea name=n rows=2 cols=5></textarea></form>");
    open(localUrl("f.htm"));
    std::vector<Patch*> c = controls();
    Field* field = static_cast<InputObject*>(c[0]->element->object)->textField;
    auto* area = static_cast<TextBox*>(c[1]->content);
    click(inside(field->rect));
    type("a");
    click(inside(area->rect));
    EXPECT_EQ(focusedField, nullptr);
    EXPECT_EQ(focusedTextArea, area);
    type("b");
    click(inside(field->rect, 30)); // right of its text: the cursor goes to the end
    EXPECT_EQ(focusedTextArea, nullptr);
    type("c");
    // A cursor left at the start would have given "ca".
    EXPECT_STREQ(field->GetText(), "ac");
    EXPECT_STREQ(area->GetField(0), "b");
}

TEST_F(FormsTest, ListArrowsScrollAndAGreyArrowDoesNothing) {
    std::string options;
    for (int i = 0; i < 6; ++i)
        options += "<option>o" + std::to_string(i);
    page("f.htm", "<form action=go><select name=s>" + options + "</select></form>");
    open(localUrl("f.htm"));
    Patch* p = controls()[0];
    auto* list = static_cast<ScrollBox*>(p->content);
    auto* select = static_cast<SelectObject*>(p->element->object);
    Button* up = select->up;
    Button* down = select->down;
    // At the top of the list there is nothing above, so the up arrow starts grey.
    EXPECT_EQ(up->GetState(), kButtonGrey);
    EXPECT_EQ(down->GetState(), kButtonUp);
    viewer_->Mouse(2, inside(up->rect));
    EXPECT_EQ(viewer_->pressed, nullptr);
    viewer_->Mouse(3, inside(up->rect));
    EXPECT_EQ(list->top, 0);
    // Press and release are sent apart so that the arrow's down state can be seen in between.
    viewer_->Mouse(2, inside(down->rect));
    EXPECT_EQ(viewer_->pressed, down);
    EXPECT_EQ(down->GetState(), kButtonDown);
    viewer_->Mouse(3, inside(down->rect));
    EXPECT_EQ(viewer_->pressed, nullptr);
    EXPECT_EQ(list->top, 1);
    EXPECT_EQ(up->GetState(), kButtonUp);
    click(inside(down->rect));
    EXPECT_EQ(list->top, 2);
    // With six options the end is reached at top 2, when options 2 to 5 are in view.
    EXPECT_EQ(down->GetState(), kButtonGrey);
    // A press below the last line selects nothing.
    page("g.htm", "<form action=go><select name=s><option>only</select></form>");
    open(localUrl("g.htm"));
    auto* one = static_cast<ScrollBox*>(controls()[0]->content);
    click(inside(one->rect, 2, 3 * kGlyphH + 2));
    EXPECT_EQ(one->GetState(), -1);
}

// The 25 lines of 100 characters, a bar after each, "n=" and the newline make 2528 characters.
// That is far below the 8191 at which collecting stops, so it is the separate limit for one
// request that refuses the form.
TEST_F(FormsTest, AFormTooLongForOneRequestIsRefused) {
    ChunkScript script;
    page("f.htm", "<form action=go><input type=submit><br>"
                  "<textarea name=n rows=25 cols=100></textarea></form>");
    open(localUrl("f.htm"));
    std::vector<Patch*> c = controls();
    auto* area = static_cast<TextBox*>(c[1]->content);
    for (int i = 0; i < area->Lines(); ++i)
        area->SetField(i, std::string(100, 'x').c_str());
    click(inside(button(c[0])->rect));
    script.pump();
    // A refusal must leave both sides untouched: no form for the service and no announcement.
    EXPECT_TRUE(script.forms.empty());
    EXPECT_EQ(script.announcements, 0);
    EXPECT_STREQ(viewer_->message, kFormTooLong);
    // Said across the foot of the frame.
    EXPECT_GT(count(Rect(kFrame.x() + 4, kFrame.y() + kFrame.h() - 14, 200, 12), 0), 0);
}

// No ChunkScript is made here, so nothing sets ApiConnected and the click ends in a message.
TEST_F(FormsTest, AFormCannotBeSentOffline) {
    page("f.htm", "<form action=go><input type=submit></form>");
    open(localUrl("f.htm"));
    click(inside(button(controls()[0])->rect));
    EXPECT_STREQ(viewer_->message, kFormOffline);
}

// Here 100 lines of 101 characters, with "n=" and the newline, come to 10103. The collector is
// called directly on the root element, without a button or a request.
TEST_F(FormsTest, FormDataIsCutAt8191Characters) {
    page("f.htm", "<form action=go><textarea name=n rows=100 cols=100></textarea></form>");
    open(localUrl("f.htm"));
    auto* area = static_cast<TextBox*>(controls()[0]->content);
    for (int i = 0; i < area->Lines(); ++i)
        area->SetField(i, std::string(100, 'y').c_str());
    std::string data;
    collectFormData(viewer_->shownPage()->root, data);
    EXPECT_EQ(data.size(), kMaxFormData);
    // The cut takes the end of the data; the name at the front survives.
    EXPECT_EQ(data.substr(0, 4), "n=yy");
}

} // namespace
