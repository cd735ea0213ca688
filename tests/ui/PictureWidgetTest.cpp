#include "UiTestSupport.h"

#include "ui/BitMap.h"
#include "ui/DisplayContext.h"
#include "ui/Frame.h"
#include "ui/Ground.h"
#include "ui/ImageTable.h"
#include "ui/Overlay.h"
#include "ui/Slider.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class PictureWidgetTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        hideCursor();
        context_->fullFrame->Clear(1);
    }
    BitMap* knob() { return (*table_)[35].up; } // 12 x 20
};

TEST_F(PictureWidgetTest, OverlaySavesAndRestores) {
    Frame* f = context_->fullFrame;
    f->Fill(Rect(100, 100, 5, 5), 0);
    auto box = std::make_unique<Overlay>(f, Rect(98, 98, 20, 20));
    EXPECT_EQ(box->Show(0), 0);
    EXPECT_STREQ(box->error, "No saved image in Overlay::Show");
    EXPECT_EQ(box->Show(1), 1);
    EXPECT_EQ(count(Rect(98, 98, 20, 20), 0), 400);
    std::uint8_t* first = box->saved;
    EXPECT_EQ(box->Show(1), 0);
    EXPECT_STREQ(box->error, "Saved area present in Overlay::Show");
    EXPECT_EQ(box->saved, first);
    EXPECT_EQ(box->Show(0), 1);
    EXPECT_EQ(count(Rect(98, 98, 20, 20), 0), 25); // what lay below is back
    box->Show(1);
    box.reset(); // deleting an overlay that is up restores the screen
    EXPECT_EQ(count(Rect(98, 98, 20, 20), 0), 25);

    Overlay picture(f, knob(), Point(200, 200));
    EXPECT_EQ(picture.rect, Rect(200, 200, 12, 20));
    picture.Show(1);
    EXPECT_EQ(pixel(200, 200), 0); // the knob's black edge
}

TEST_F(PictureWidgetTest, GroundDrawsAndBlanksItsRectangle) {
    Ground g(context_->fullFrame, knob(), Point(50, 60));
    EXPECT_EQ(g.Show(1), 1);
    EXPECT_EQ(g.Show(0), 1);
    EXPECT_EQ(count(Rect(50, 60, 12, 20), 0), 240);
    EXPECT_EQ(count(Rect(49, 59, 14, 22), 0), 240);
}

TEST_F(PictureWidgetTest, SliderPositionsAndDrag) {
    Slider s(context_->fullFrame, knob(), Point(100, 300), 300, 30);
    EXPECT_EQ(s.SetPositions(0, 10), 1);
    EXPECT_EQ(s.SetPositions(2, 2), 0);
    EXPECT_STREQ(s.error, "Invalid slider positions");
    EXPECT_EQ(s.SetPositions(-1, 3), 0);
    EXPECT_EQ(s.SetPositions(0, 11), 0);
    std::int16_t lo = -1, hi = -1;
    s.GetPositions(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10);

    EXPECT_EQ(s.Mouse(2, Point(250, 310)), 0); // off both knobs
    EXPECT_EQ(s.shown, 1);
    EXPECT_EQ(count(Rect(94, 300, 12, 20), 0) > 0, true); // low knob centred on 100
    // Drag the low knob to 14 px: snaps down to 0 with step 30, to 30 at 15.
    EXPECT_EQ(s.Mouse(2, Point(100, 305)), 1);
    EXPECT_EQ(s.Mouse(1, Point(114, 305)), 1);
    EXPECT_EQ(s.low, 14);
    EXPECT_EQ(s.Mouse(3, Point(114, 305)), 1);
    EXPECT_EQ(s.low, 0);
    s.Mouse(2, Point(100, 305));
    s.Mouse(1, Point(115, 305));
    s.Mouse(3, Point(115, 305));
    EXPECT_EQ(s.low, 30);
    // Past the high knob: held one knob width left of it, then one step below.
    s.Mouse(2, Point(130, 305));
    s.Mouse(1, Point(500, 305));
    EXPECT_EQ(s.low, 300 - 12);
    s.Mouse(3, Point(500, 305));
    EXPECT_EQ(s.low, 270);
    s.GetPositions(&lo, &hi);
    EXPECT_EQ(lo, 9);
    EXPECT_EQ(hi, 10);
    EXPECT_EQ(s.Mouse(1, Point(0, 0)), 0); // not dragging
    // The high knob back onto the low one: one step above it.
    s.Mouse(2, Point(400, 305));
    s.Mouse(1, Point(0, 305));
    s.Mouse(3, Point(0, 305));
    s.GetPositions(&lo, &hi);
    EXPECT_GE(hi, lo + 1);
}

} // namespace
