/*
 * Drives a Panel through its message interface and checks how it passes mouse, key, grey and
 * restore messages on to its widgets. TestPanel builds the widgets at fixed places and registers
 * them in the panel's lists; PanelTest makes a fresh one for each test, and its helpers wrap a
 * point or a key in a message and hand it to service(). The last two tests go through routers
 * instead: input is fed to the platform, polled by MouseQueue and dispatched one message at a
 * time. The screen must be up before the panel is built and must outlive it.
 */
#include "UiTestSupport.h"

#include "framework/Dispatch.h"
#include "framework/ErrorList.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "platform/input/InputScript.h"
#include "platform/input/Mouse.h"
#include "platform/video/Png.h"
#include "ui/Button.h"
#include "ui/DataEntry.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/Frame.h"
#include "ui/ImageTable.h"
#include "ui/InputRouters.h"
#include "ui/Keyboard.h"
#include "ui/ListBox.h"
#include "ui/MouseQueue.h"
#include "ui/Panel.h"
#include "ui/RangeField.h"
#include "ui/ScrollBox.h"
#include "ui/TextBox.h"
#include "ui/WidgetLoaders.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A screen with one of every kind of widget, laid out apart from each other.
class TestPanel : public Panel {
public:
    explicit TestPanel(DisplayContext* c, ImageTable* t) {
        Frame* f = c->fullFrame;
        Font* n = c->normalFont;
        BitMap* cur = c->textCursor;
        own(ok = new_Button("ok", f, Rect(10, 10, 99, 22), t->entry(23)));
        // "ok" covers x 10 to 108 and y 10 to 31, this one x 50 to 148 and y 20 to 41. "ok" is
        // appended first, so it is the first hit where they overlap.
        own(over = new_Button("over", f, Rect(50, 20, 99, 22), t->entry(6))); // overlaps "ok"
        buttons.append(ok);
        buttons.append(over);
        own(toggle = new_Button("tog", f, Rect(200, 10, 15, 15), t->entry(54)));
        toggles.append(toggle);
        // Radio i starts at x = 250 + 20 * i and is 15 wide, so x = 275 lies in radio 1 (270 to
        // 284) and x = 255 in radio 0.
        for (int i = 0; i < 3; ++i) {
            radios.push_back(new_Button("r", f, Rect(250 + 20 * i, 10, 15, 15), t->entry(54)));
            own(radios.back());
            radioGroup1.append(radios.back());
        }
        for (int i = 0; i < 3; ++i) {
            fieldsMade.push_back(new_Field("f", f, Rect(10, 60 + 20 * i, 90, 13), n, cur));
            own(fieldsMade.back());
            fields.append(fieldsMade.back());
        }
        box.reset(new_TextBox("tb", f, Rect(150, 60, 90, 26), n, cur));
        textBoxes.append(box.get());
        entryField.reset(new_Field("ef", f, Rect(300, 60, 90, 13), n, cur));
        entryBox.reset(new_TextBox("eb", f, Rect(300, 80, 90, 26), n, cur));
        // The text box entry comes before the field entry; the order of the appends is the order
        // in which Enter moves the focus.
        entryA = std::make_unique<DataEntry>(entryBox.get());
        entryB = std::make_unique<DataEntry>(entryField.get());
        entries.append(entryA.get());
        entries.append(entryB.get());
        list.reset(new_ListBox("lb", f, Rect(10, 150, 90, 39), n, c->highFont));
        listBoxes.append(list.get());
        scroll.reset(new_ScrollBox("sb", f, Rect(150, 150, 90, 39), n, c->highFont, c->hotFont, 1));
        for (const char* s : {"a", "b", "c", "d"})
            scroll->Append(s);
        scrollBoxes.append(scroll.get());
        // Starts at 5 in the range 1 to 9, few enough steps for a test to reach the end and wrap.
        number.reset(new_IntRangeField("n", f, Rect(320, 150, 30, 13), n, cur, 5, 1, 9));
        intRangeFields.append(number.get());
        redraw();
    }
    // Buttons are kept as raw pointers and deleted here; fields go through the other own() into
    // unique_ptrs and are freed with the members, after this body has run.
    ~TestPanel() override {
        for (Button* b : owned)
            delete b;
    }
    void own(Button* b) { owned.push_back(b); }
    void own(Field* f) { ownedFields.emplace_back(f); }

    Button *ok, *over, *toggle;
    std::vector<Button*> radios, owned;
    std::vector<Field*> fieldsMade;
    std::vector<std::unique_ptr<Field>> ownedFields;
    std::unique_ptr<TextBox> box, entryBox;
    std::unique_ptr<Field> entryField;
    // Declared after entryBox and entryField, so the entries are destroyed before the widgets they
    // were built on.
    std::unique_ptr<DataEntry> entryA, entryB;
    std::unique_ptr<ListBox> list;
    std::unique_ptr<ScrollBox> scroll;
    std::unique_ptr<IntRangeField> number;
};

class PanelTest : public ScreenTest {
protected:
    // The base class goes first because it creates context_ and table_, which the panel's
    // constructor reads.
    void SetUp() override {
        ScreenTest::SetUp();
        panel_ = std::make_unique<TestPanel>(context_, table_);
    }
    // The reverse order of SetUp: the widgets go while the frame, fonts and pictures they were
    // made from still exist.
    void TearDown() override {
        panel_.reset();
        ScreenTest::TearDown();
    }
    void down(int x, int y) {
        Mmouse_ldown m(x, y);
        panel_->service(&m);
    }
    // The point defaults to (0, 0) because the tests steer a release by the last move, not by
    // where the button comes up.
    void up(int x = 0, int y = 0) {
        Mmouse_lup m(x, y);
        panel_->service(&m);
    }
    void move(int x, int y) {
        Mmouse_move m(x, y);
        panel_->service(&m);
    }
    void key(int k) {
        Mkey m(k);
        panel_->service(&m);
    }
    void click(int x, int y) {
        down(x, y);
        up(x, y);
    }
    std::unique_ptr<TestPanel> panel_;
};

TEST_F(PanelTest, PressesGoToTheFirstButtonHit) {
    TestPanel& p = *panel_;
    // Greyed first to show that the grey state does not keep a button from being pressed.
    p.over->SetState(kButtonGrey);
    down(60, 25); // inside both
    EXPECT_EQ(p.ok->GetState(), kButtonDown);
    EXPECT_EQ(p.over->GetState(), kButtonGrey);
    down(140, 25); // only the grey one: pressed all the same
    EXPECT_EQ(p.over->GetState(), kButtonDown);
    move(145, 25); // still on it
    EXPECT_EQ(p.over->GetState(), kButtonDown);
    EXPECT_EQ(p.ok->GetState(), kButtonUp); // the pointer left "ok"
    up();
    EXPECT_EQ(p.over->GetState(), kButtonUp);
    // The release carried (0, 0), yet the cursor stays where the last move put it: only the move
    // counts here.
    EXPECT_EQ(context_->display->cursorRect.origin, Point(145, 25));
}

TEST_F(PanelTest, TogglesFlipAndRadiosChooseOne) {
    TestPanel& p = *panel_;
    // The click includes the release, so the state checked next is the one that stays after the
    // button is let go.
    click(205, 15);
    EXPECT_EQ(p.toggle->GetState(), kButtonDown);
    click(205, 15);
    EXPECT_EQ(p.toggle->GetState(), kButtonUp);
    click(275, 15);
    EXPECT_EQ(p.radios[1]->GetState(), kButtonDown);
    click(255, 15);
    EXPECT_EQ(p.radios[0]->GetState(), kButtonDown);
    EXPECT_EQ(p.radios[1]->GetState(), kButtonUp);
    click(400, 400); // a miss changes nothing
    EXPECT_EQ(p.radios[0]->GetState(), kButtonDown);
}

TEST_F(PanelTest, FocusMovesAroundTheFields) {
    TestPanel& p = *panel_;
    // Field i starts at y = 60 + 20 * i and is 13 high, so y = 82 lies in field 1 (80 to 92).
    click(12, 82);
    ASSERT_EQ(p.focusField, p.fieldsMade[1]);
    key('h');
    key('i');
    EXPECT_STREQ(p.fieldsMade[1]->GetText(), "hi");
    key(key::Tab);
    EXPECT_EQ(p.focusField, p.fieldsMade[2]);
    key(key::Enter); // from the last to the first
    EXPECT_EQ(p.focusField, p.fieldsMade[0]);
    EXPECT_EQ(p.fieldsMade[2]->focus, 0);
    key(key::ShiftTab); // from the first to the last
    EXPECT_EQ(p.focusField, p.fieldsMade[2]);
    // Only the net effect is checked: Up and then Down end on the field they started from.
    key(key::Up);
    key(key::Down);
    EXPECT_EQ(p.focusField, p.fieldsMade[2]);
    click(600, 400); // outside every entry
    EXPECT_EQ(p.focusField, nullptr);
    EXPECT_EQ(p.focusTextBox, nullptr);
    EXPECT_EQ(p.focusEntry, nullptr);
    for (Field* f : p.fieldsMade)
        EXPECT_EQ(f->focus, 0);
}

TEST_F(PanelTest, TextBoxEnterWrapsButEntriesMoveOn) {
    TestPanel& p = *panel_;
    click(152, 75); // second line of the text box group
    ASSERT_EQ(p.focusTextBox, p.box.get());
    EXPECT_EQ(p.box->focusLine, 1);
    key(key::Enter);
    EXPECT_EQ(p.box->focusLine, 0); // wrapped to the first line
    click(302, 95);                 // the entry text box, second line
    ASSERT_EQ(p.focusEntry, p.entryA.get());
    key('z');
    EXPECT_STREQ(p.entryBox->GetField(1), "z");
    key(key::Enter); // the last line gives Enter back: on to the next entry
    EXPECT_EQ(p.focusEntry, p.entryB.get());
    EXPECT_EQ(p.entryField->focus, 1);
    key(key::Enter); // a Field gives Enter back too: wraps to the first entry
    EXPECT_EQ(p.focusEntry, p.entryA.get());
    EXPECT_EQ(p.entryBox->focusLine, 0);
}

TEST_F(PanelTest, ListsSelectAndScrollBoxesTrackThePointer) {
    TestPanel& p = *panel_;
    // Rows are 13 high from y = 150: 165 gives row 1 in the list, and 178 gives row 2 in the
    // scroll box below.
    down(12, 165);
    EXPECT_EQ(p.list->GetState(), 1);
    down(152, 178);
    EXPECT_EQ(p.scroll->GetState(), 2);
    move(152, 152);
    EXPECT_EQ(p.scroll->hot, 0);
    // Moving off the box clears the hot row to -1; the selection is a separate state.
    move(500, 152);
    EXPECT_EQ(p.scroll->hot, -1);
}

TEST_F(PanelTest, RangeArrowsStepOnRelease) {
    TestPanel& p = *panel_;
    Button* left = p.number->left;
    down(left->rect.x() + 2, left->rect.y() + 2);
    EXPECT_EQ(left->GetState(), kButtonDown);
    move(left->rect.x() + 5, left->rect.y() + 5); // within the arrow
    // The last move was still on the arrow, so the value steps from 5 to 4 although the release is
    // far away.
    up(900, 900);                                 // the release point is not tested
    EXPECT_STREQ(p.number->field->GetText(), "4");
    EXPECT_EQ(left->GetState(), kButtonUp);
    down(left->rect.x() + 2, left->rect.y() + 2);
    // Leaving the arrow before the release cancels the step, so the value stays at 4.
    move(0, 0); // off the arrow
    up();
    EXPECT_STREQ(p.number->field->GetText(), "4");
    Button* right = p.number->right;
    // Five steps take 4 up to the top of the range, 9; the click after the loop wraps to 1.
    for (int i = 0; i < 5; ++i)
        click(right->rect.x() + 1, right->rect.y() + 1);
    EXPECT_STREQ(p.number->field->GetText(), "9");
    click(right->rect.x() + 1, right->rect.y() + 1);
    EXPECT_STREQ(p.number->field->GetText(), "1");
}

TEST_F(PanelTest, GreyAndRestore) {
    TestPanel& p = *panel_;
    // The pointer is drawn on the same screen, so it is taken away before pixels are counted.
    hideCursor();
    // Pressed before the grey message, to show that restore brings the button back up and not to
    // its earlier state.
    p.ok->SetState(kButtonDown);
    Mgrey grey;
    panel_->service(&grey);
    EXPECT_EQ(p.ok->GetState(), kButtonGrey);
    EXPECT_EQ(p.number->left->GetState(), kButtonGrey);
    EXPECT_EQ(p.fieldsMade[0]->shown, 0);
    // Wipes the field's area to 0, so any 255 pixel found later must have been drawn after this
    // point.
    context_->fullFrame->Fill(Rect(10, 60, 90, 13), 0); // covered by another screen
    p.fieldsMade[0]->SetText("later");                  // not drawn while grey
    EXPECT_EQ(count(Rect(10, 60, 90, 13), 255), 0);
    Mrestore restore;
    panel_->service(&restore);
    EXPECT_EQ(p.ok->GetState(), kButtonUp);
    EXPECT_EQ(p.over->GetState(), kButtonUp);
    EXPECT_EQ(p.number->right->GetState(), kButtonUp);
    EXPECT_GT(count(Rect(10, 60, 90, 13), 255), 0); // drawn again
    EXPECT_EQ(p.fieldsMade[0]->shown, 1);
}

TEST_F(PanelTest, OtherMessagesAreTraced) {
    hooks_.clearTrace();
    Mshow show;
    panel_->service(&show);
    // rfind with position 0 matches only at the start of the trace; whatever follows the message
    // name is not compared.
    EXPECT_EQ(hooks_.trace().rfind("Panel::service got unexpected message: Mshow", 0), 0u)
        << hooks_.trace();
}

TEST_F(PanelTest, MousePanelTakesInputFromTheRouter) {
    ErrorList errors;
    MouseRouter mouse("M", &errors);
    hooks_.clearTrace();
    {
        MousePanel background(&mouse);
        EXPECT_EQ(hooks_.trace(), "MousePanel\n");
        // The button still belongs to panel_; background only gets it in its list to have
        // something to press.
        background.buttons.append(panel_->ok);
        platform::feedPointer(20, 20);
        MouseQueue::poll();
        dispatchOne(&mouse); // the move
        platform::feedButton(platform::kLeftButton, true);
        MouseQueue::poll();
        dispatchOne(&mouse);
        EXPECT_EQ(panel_->ok->GetState(), kButtonDown);
        EXPECT_EQ(context_->display->cursorRect.origin, Point(20, 20));
        // stop() is called by hand and again by the destructor, which is why the final trace holds
        // it twice. A second call must therefore do no harm.
        background.stop();
        EXPECT_EQ(background.mousePort, nullptr);
    }
    EXPECT_EQ(hooks_.trace(), "MousePanel\nMousePanel::stop()\n~MousePanel\nMousePanel::stop()\n");
}

TEST_F(PanelTest, ScriptedInputDrivesTheScreen) {
    ErrorList errors;
    KeyboardRouter keys("K", &errors);
    MouseRouter mouse("M", &errors);
    Port kp(&keys, panel_.get()), mp(&mouse, panel_.get());
    // Makes a new folder the current one, so the script's relative file name "typed.png" lands
    // there.
    TempDir dir;
    std::string error;
    // The click at (15, 65) focuses field 0. After typing "ok!", Left puts the cursor before the
    // "!" and Backspace removes the "k", leaving "o!".
    ASSERT_TRUE(platform::loadInputScriptText("move 15 65\nclick 15 65\ntext \"ok!\"\nkey Left\n"
                                              "key Backspace\nshot typed.png\n",
                                              &error))
        << error;
    // The main loop's input turns: poll the queue, then one message of K or M.
    for (int turn = 0; turn < 200 && platform::inputScriptActive(); ++turn) {
        MouseQueue::poll();
        // Even turns serve the keyboard and odd turns the mouse. The cast gives both branches the
        // common type Router*. The limit of 200 turns keeps a stuck script from hanging the test.
        dispatchOne(turn % 2 ? static_cast<Router*>(&mouse) : &keys);
    }
    EXPECT_FALSE(platform::inputScriptActive());
    EXPECT_EQ(panel_->focusField, panel_->fieldsMade[0]);
    EXPECT_STREQ(panel_->fieldsMade[0]->GetText(), "o!");
    platform::IndexedImage shot;
    ASSERT_TRUE(platform::readIndexedPng(dir.path() + "/typed.png", shot));
    EXPECT_EQ(shot.width, 640);
}

} // namespace
