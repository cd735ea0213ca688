/*
 * Tests a queue of error records, in which adding returns a negative code and reading hands out
 * formatted texts, oldest first. The last code is kept apart from the records: it follows the
 * newest addition, survives reading and clearing, and goes back to 0 on init. Records may own
 * their text, so copying and taking records are tested for ownership too.
 */
#include "framework/ErrorList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ErrorList, EveryKindFormatsItsText) {
    struct Case {
        uint8_t kind;
        int32_t code;
        const char* text;
    } cases[] = {
        {ErrGeneral, -1, "[Error - `x']"},
        {ErrNotImplemented, -2, "[Feature `x' is not yet implemented]"},
        {ErrNoMemory, -3, "[Out of memory in x]"},
        {ErrInternal, -4, "[Internal error in `x']"},
        {4, -1, "[unknown error code, msg = 'x']"},
        {ErrComms, -5, "[Communication failure: `x']"},
        {ErrBuffer, -6, "[Buffer problem: `x']"},
        {ErrMessage, -7, "[Message problem: `x']"},
        {ErrParameter, -8, "[Parameter problem: `x']"},
        {ErrNoticeboard, -9, "[Noticeboard problem: `x']"},
        {200, -1, "[unknown error code, msg = 'x']"},
    };
    for (const Case& c : cases) {
        ErrorList list;
        // The cast makes a failure print the kind as a number, since a uint8_t would be streamed
        // as a character.
        EXPECT_EQ(list.add(c.kind, "x"), c.code) << int(c.kind);
        String out;
        ASSERT_EQ(list.nextText(out), 1);
        EXPECT_STREQ(out.text(), c.text);
    }
}

TEST(ErrorList, LastCodeIsTheNewestAndSticky) {
    ErrorList list;
    EXPECT_EQ(list.lastCode(), 0);
    list.add(ErrBuffer, "write overflow");
    list.add(ErrComms, "read failed");
    EXPECT_EQ(list.lastCode(), -5);
    String out;
    ASSERT_EQ(list.nextText(out), 1);
    EXPECT_STREQ(out.text(), "[Buffer problem: `write overflow']");
    ASSERT_EQ(list.nextText(out), 1);
    EXPECT_STREQ(out.text(), "[Communication failure: `read failed']");
    // On an empty list the result is 0 and out keeps its previous text, so callers have to test
    // the result before using it.
    EXPECT_EQ(list.nextText(out), 0);
    EXPECT_STREQ(out.text(), "[Communication failure: `read failed']");
    EXPECT_EQ(list.lastCode(), -5);
    list.add(ErrComms, "again");
    list.clearRecords();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.lastCode(), -5);
    list.init();
    EXPECT_EQ(list.lastCode(), 0);
}

TEST(ErrorList, LongTextsAreCutTo199Characters) {
    std::string longText(500, 'y');
    ErrorList list;
    list.add(ErrGeneral, longText.c_str());
    String out;
    list.nextText(out);
    // The cut falls inside the message, as the closing bracket survives. The wrapping takes 12
    // characters, which leaves 187 of the 500 letters.
    EXPECT_EQ(out.length(), 199);
    EXPECT_EQ(out.text()[0], '[');
    EXPECT_EQ(out.text()[198], ']');
}

TEST(ErrorList, CopiesOwnTheirTexts) {
    ErrorList list;
    list.add(ErrComms, "write failed");
    // The final 1 marks the text as owned by the list, so it must come from the heap, as strdup
    // provides; literals are added without it.
    list.add(ErrMessage, strdup("owned text"), 1);
    ErrorList copy(list);
    list.init();
    EXPECT_EQ(copy.lastCode(), -7);
    ASSERT_EQ(copy.count(), 2);
    // The original record pointed to a literal, but the copy duplicates it and owns the duplicate.
    // That is why it still reads correctly after init on the source.
    EXPECT_EQ(copy.record(0)->owned, 1);
    String out;
    copy.nextText(out);
    EXPECT_STREQ(out.text(), "[Communication failure: `write failed']");
    ErrorList assigned;
    assigned.add(ErrBuffer, "gone");
    assigned = copy;
    // nextText already took the first record out of copy, so one is left to assign, and it
    // replaces "gone".
    ASSERT_EQ(assigned.count(), 1);
    assigned.nextText(out);
    EXPECT_STREQ(out.text(), "[Message problem: `owned text']");
}

TEST(ErrorList, TakeFirstHandsOverTheOldest) {
    ErrorList list;
    EXPECT_EQ(list.takeFirst(), nullptr);
    list.addKind(ErrInternal);
    list.addNoMemory("Block", 0);
    // The caller now owns the record and has to delete it. A record added by kind alone has an
    // empty text, not a null one.
    ErrorRecord* r = list.takeFirst();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, ErrInternal);
    ASSERT_NE(r->entry, nullptr);
    EXPECT_EQ(r->entry->code, -4);
    EXPECT_STREQ(r->text, "");
    delete r;
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.lastCode(), -3);
}
