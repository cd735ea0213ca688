/*
 * Checks the integer, month and date range fields, and how the widget loaders behave when memory
 * runs out. Next(), Prev() and the setters return the new text and leave the field's own text to
 * the caller, so most tests compare the returned strings. The fixture pins the time zone to UTC,
 * since dates are compared as absolute seconds. The loader test swaps in an allocator that gives
 * out a set number of blocks and then fails, and catches the fatal error as an exception.
 */
#include "UiTestSupport.h"

#include "platform/core/Clock.h"
#include "ui/Button.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/ImageTable.h"
#include "ui/RangeField.h"
#include "ui/TextBox.h"
#include "ui/ToolkitMemory.h"
#include "ui/WidgetLoaders.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

namespace {

class RangeFieldTest : public ScreenTest {
protected:
    // Remembers both the value of TZ and whether it was set, because an unset variable and an
    // empty one are different states to restore.
    void SetUp() override {
        ScreenTest::SetUp();
        const char* tz = std::getenv("TZ");
        oldTz_ = tz != nullptr ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed TZ at once; it is called again after the old
        // value is put back.
        tzset();
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", oldTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        ScreenTest::TearDown();
    }
    Rect at() const { return Rect(100, 100, 60, 13); }
    std::string oldTz_;
    bool hadTz_ = false;
};

TEST_F(RangeFieldTest, ArrowsSitBesideTheField) {
    std::unique_ptr<IntRangeField> r(new_IntRangeField(
        "day", context_->fullFrame, at(), context_->normalFont, context_->textCursor, 5, 1, 31));
    // The left arrow ends one pixel before the field: 100 - 1 - 15 = 84. The right one starts two
    // pixels after it: 100 + 60 + 2 = 162. Both sit one pixel above the field's top.
    EXPECT_EQ(r->left->rect, Rect(84, 99, 15, 15));
    EXPECT_EQ(r->right->rect, Rect(162, 99, 15, 15));
    EXPECT_EQ(r->left->images[0], (*table_)[50].up);
    EXPECT_EQ(r->right->images[0], (*table_)[51].up);
    EXPECT_STREQ(r->field->GetText(), "5");
    EXPECT_EQ(r->Render(), 1);
    EXPECT_EQ(r->left->shown, 1);
}

TEST_F(RangeFieldTest, IntegersAndMonthsWrap) {
    IntRangeField r("d", context_->fullFrame, at(), context_->normalFont, context_->textCursor, 31,
                    1, 31);
    // The value starts at the upper limit 31, so the first step already wraps to 1 and the step
    // back returns to 31.
    EXPECT_STREQ(r.Next(), "1");
    EXPECT_STREQ(r.Prev(), "31");
    EXPECT_STREQ(r.Prev(), "30");
    EXPECT_EQ(r.GetValue(), 30);
    // Values from the service are not limited to the range and any int32 fits.
    EXPECT_STREQ(r.setValue(INT_MIN), "-2147483648");
    EXPECT_STREQ(r.setValue(123456), "123456");
    EXPECT_EQ(r.GetValue(), 123456);
    EXPECT_STREQ(r.field->GetText(), "31"); // the field is the caller's to set

    // Months count from 0, so 0 is "Jan", and going back from it wraps to "Dec".
    MonthConstField m("m", context_->fullFrame, at(), context_->normalFont, context_->textCursor,
                      0);
    EXPECT_STREQ(m.field->GetText(), "Jan");
    EXPECT_STREQ(m.Prev(), "Dec");
    EXPECT_STREQ(m.Next(), "Jan");
    EXPECT_EQ(m.GetValue(), 0);
}

TEST_F(RangeFieldTest, DatesStepByDays) {
    platform::FakeClock clock(1735732800); // 2025-01-01 12:00 UTC
    DateRangeField open("d", context_->fullFrame, at(), context_->normalFont, context_->textCursor,
                        "TODAY", "TODAY", nullptr);
    EXPECT_STREQ(open.field->GetText(), "01/01/25");
    // The clock stands at noon, but the field keeps midnight: 1735732800 - 43200 = 1735689600.
    EXPECT_EQ(open.current, 1735689600);
    EXPECT_STREQ(open.Prev(), "01/01/25"); // no end: stays at the start
    EXPECT_STREQ(open.Next(), "02/01/25");
    EXPECT_STREQ(open.Prev(), "01/01/25");

    // With an end date the range is a ring of three days: 30/12, 31/12 and 01/01.
    DateRangeField ring("d", context_->fullFrame, at(), context_->normalFont, context_->textCursor,
                        "30/12/24", "30/12/24", "01/01/25");
    EXPECT_STREQ(ring.Next(), "31/12/24");
    EXPECT_STREQ(ring.Next(), "01/01/25");
    EXPECT_STREQ(ring.Next(), "30/12/24"); // from the end to the start
    EXPECT_STREQ(ring.Prev(), "01/01/25"); // and back
    // setDate() accepts a day outside the ring, and pads day and month to two digits while cutting
    // the year to its last two.
    EXPECT_STREQ(ring.setDate("7/3/2031"), "07/03/31");
    EXPECT_EQ(ring.setDate("")[0], '0');
    EXPECT_EQ(ring.current, 0);
}

TEST_F(RangeFieldTest, TwoDigitYears) {
    struct Case {
        const char* text;
        int year;
        const char* shown;
    };
    // Years 0 to 69 belong to 2000 and later, 70 to 99 to the 1900s. A three-digit year counts
    // from 1900, so 125 is 2025.
    const Case cases[] = {{"01/02/00", 2000, "01/02/00"}, {"01/02/69", 2069, "01/02/69"},
                          {"01/02/70", 1970, "01/02/70"}, {"31/12/99", 1999, "31/12/99"},
                          {"5/6/2025", 2025, "05/06/25"}, {"5/6/125", 2025, "05/06/25"}};
    DateRangeField d("d", context_->fullFrame, at(), context_->normalFont, context_->textCursor,
                     "01/01/25", "01/01/25", nullptr);
    for (const Case& c : cases) {
        std::time_t t = DateRangeField::ParseDate(c.text);
        // gmtime returns a buffer that later calls reuse, so the parts are copied out.
        std::tm parts = *std::gmtime(&t);
        EXPECT_EQ(parts.tm_year + 1900, c.year) << c.text;
        EXPECT_EQ(parts.tm_hour, 0) << c.text;
        EXPECT_STREQ(d.setDate(c.text), c.shown);
    }
}

// Toolkit allocations fail from the n-th on while installed.
int allowed = 0;
// With allowed at 2, two calls succeed and the third returns null. The counter goes on below zero,
// so every later call fails too until it is set again.
void* limitedAlloc(std::size_t n) {
    return allowed-- > 0 ? std::calloc(1, n) : nullptr;
}
// Pairs with the calloc in limitedAlloc.
void plainFree(void* p) {
    std::free(p);
}

TEST_F(RangeFieldTest, LoadersAreFatalOnFailure) {
    Frame* f = context_->fullFrame;
    Font* norm = context_->normalFont;
    BitMap* cur = context_->textCursor;
    BitMap* knob = (*table_)[35].up;
    struct Case {
        std::function<void()> load;
        // How many allocations succeed before the failure. This picks the part that fails: a text
        // box given 2 fails on a later one and is reported as a Field.
        int allocations;
        const char* fatal;
        const char* trace;
    };
    // The range fields are reported under the name of the part that failed: the integer one, given
    // 3 blocks, as a Field, the month one, given 1, as a Button.
    const Case cases[] = {
        {[&] { new_Ground(f, knob, Point(0, 0)); }, 0, "Cannot load Background",
         "new_Ground failed"},
        {[&] { new_Overlay(f, knob, Point(0, 0)); }, 0, "Cannot load Overlay",
         "new_Overlay failed"},
        {[&] { new_Button("b", f, Rect(0, 0, 9, 9), table_->entry(23)); }, 0,
         "Cannot load Button: b", "new_Button failed: b"},
        {[&] { new_Field("f", f, Rect(0, 0, 60, 13), norm, cur); }, 1, "Cannot load Field: f",
         "new_Field failed: f"},
        {[&] { new_TextBox("t", f, Rect(0, 0, 60, 26), norm, cur); }, 2, "Cannot load Field: t",
         "new_TextBox failed: t"},
        {[&] { new_ListBox("l", f, Rect(0, 0, 60, 26), norm, norm); }, 2, "Cannot load ListBox: l",
         "new_ListBox failed: l"},
        {[&] { new_ScrollBox("s", f, Rect(0, 0, 60, 26), norm, norm, nullptr, 1); }, 0,
         "Cannot load ScrollBox: s", "new_ScrollBox failed: s"},
        {[&] { new_Slider("k", f, knob, Point(0, 0), 100, 10); }, 0, "Cannot load Slider: k",
         "new_Slider failed: k"},
        {[&] { new_IntRangeField("i", f, Rect(20, 0, 60, 13), norm, cur, 1, 1, 2); }, 3,
         "Cannot load Field: i", "new_Field failed: i"},
        {[&] { new_MonthConstField("m", f, Rect(20, 0, 60, 13), norm, cur, 1); }, 1,
         "Cannot load Button: m", "new_Button failed: m"},
        {[&] {
             new_DateRangeField("d", f, Rect(20, 0, 60, 13), norm, cur, "TODAY", "TODAY", nullptr);
         },
         0, "Cannot load Button: d", "new_Button failed: d"},
    };
    for (const Case& c : cases) {
        hooks_.clearTrace();
        allowed = c.allocations;
        // Installed just before the load and removed straight after it, so the test's other
        // toolkit work does not run into the limit.
        setToolkitAllocator(&limitedAlloc, &plainFree);
        try {
            c.load();
            // Reached only if the loader returned instead of raising the fatal error.
            ADD_FAILURE() << "no fatal error for " << c.fatal;
        } catch (const FatalCalled& e) {
            EXPECT_STREQ(e.what(), c.fatal);
        }
        setToolkitAllocator(nullptr, nullptr);
        // Compares the whole trace, so a failing loader must write exactly one line.
        EXPECT_EQ(hooks_.trace(), std::string(c.trace) + "\n") << c.fatal;
    }
    // With memory, every loader returns a widget without an error.
    std::unique_ptr<DateRangeField> d(new_DateRangeField("d", f, Rect(20, 0, 60, 13), norm, cur,
                                                         "01/01/25", "01/01/25", "05/01/25"));
    EXPECT_EQ(d->field->error, nullptr);
    std::unique_ptr<TextBox> t(new_TextBox("t", f, Rect(0, 0, 60, 26), norm, cur));
    // A height of 26 holds two lines of 13 pixels.
    EXPECT_EQ(t->Lines(), 2);
}

} // namespace
