/*
 * Exercises Block, a bounded byte buffer with separate write and read positions, and DataBlock,
 * the resizable byte array that can be packed into it. Writes append big-endian numbers and
 * length-prefixed data at the end, and reads consume from the front, so values must be read back
 * in the order they were written. Failures show up as return values or untouched outputs, and are
 * also logged in the ErrorList given to the constructor, which may be null.
 */
#include "framework/Block.h"
#include "framework/DataBlock.h"
#include "framework/LongArray.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using Strings = std::vector<std::string>;

// The high byte goes out first: 0x7EAF as a long is 00 00 7E AF. A short of -2 is FF FE and must
// be sign-extended on reading, or it would come back as 65534.
TEST(Block, IntegersAreBigEndian) {
    ErrorList errors;
    Block b(16, &errors);
    b.outshort(-2);
    b.outlong(0x7EAF);
    b.outlong(-1);
    EXPECT_EQ(blockBytes(b), (Bytes{0xFF, 0xFE, 0, 0, 0x7E, 0xAF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(b.inshort(), -2);
    EXPECT_EQ(b.inlong(), 0x7EAF);
    EXPECT_EQ(b.inlong(), -1);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(errors.count(), 0);
}

// A two-byte count precedes the data and no terminator is stored, so "abc" takes 5 bytes and an
// empty string or block just the 2 of its count.
TEST(Block, StringsAndBlocksCarryALength) {
    ErrorList errors;
    Block b(64, &errors);
    b.outstring(String("abc"));
    b.outstring(String());
    b.outblock(DataBlock());
    b.outblock(DataBlock("\x01\x02", 2));
    EXPECT_EQ(blockBytes(b), (Bytes{0, 3, 'a', 'b', 'c', 0, 0, 0, 0, 0, 2, 1, 2}));
    String s("ab");
    b.instring(s);
    EXPECT_STREQ(s.text(), "ababc"); // appended, not replaced
    String empty;
    b.instring(empty);
    EXPECT_STREQ(empty.text(), "");
    DataBlock kept("zz", 2);
    b.inblock(kept); // a zero length leaves the block as it was
    EXPECT_EQ(kept.length(), 2);
    DataBlock d;
    b.inblock(d);
    ASSERT_EQ(d.length(), 2);
    EXPECT_EQ(d.data()[1], 2);
    EXPECT_EQ(errors.count(), 0);
}

TEST(Block, ReadsAndWritesAreAllOrNothing) {
    ErrorList errors;
    Block b(4, &errors);
    char buf[8] = {};
    EXPECT_EQ(b.read(buf, 0), 0);
    EXPECT_EQ(b.write("abcd", 4), 4);
    EXPECT_EQ(b.space(), 0);
    EXPECT_EQ(b.write("e", 1), -1);
    EXPECT_EQ(b.length(), 4);
    EXPECT_EQ(b.read(buf, 3), 3);
    EXPECT_EQ(b.read(buf, 2), -1); // one unread byte left
    EXPECT_EQ(b.unread(), 1);
    EXPECT_EQ(b.read(buf, -1), -1);
    // Three bytes are already read, yet four can be peeked: peek counts from the start of the
    // buffer, not from the read position, and its limit is the written length of 4.
    EXPECT_EQ(b.peek(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(b.peek(buf, 5), -1);
    EXPECT_EQ(b.writeto(1), nullptr);
    EXPECT_EQ(errorTexts(errors), (Strings{"write overflow", "read underflow", "read underflow",
                                           "peek underflow", "writeto overflow"}));
    for (int32_t i = 0; i < errors.count(); ++i)
        EXPECT_EQ(errors.record(i)->kind, ErrBuffer);
}

TEST(Block, FailedIntegerReadsYieldZero) {
    ErrorList errors;
    Block b(8, &errors);
    b.write("\x12", 1);
    // A failed read consumes nothing, so the lone byte is still there for inlong to fail on. Zero
    // is also a valid value, and only the error list tells the two apart.
    EXPECT_EQ(b.inshort(), 0);
    EXPECT_EQ(b.inlong(), 0);
    EXPECT_EQ(b.unread(), 1);
    EXPECT_EQ(errors.count(), 2);
}

TEST(Block, PutshortPatchesInPlace) {
    ErrorList errors;
    Block b(32, &errors);
    for (int i = 0; i < 20; ++i)
        b.write("\0", 1);
    // The value comes first, then the offset. Overwriting inside the written bytes leaves the
    // length alone.
    b.putshort(0x1234, 2);
    EXPECT_EQ(b.length(), 20);
    Bytes bytes = blockBytes(b);
    EXPECT_EQ(bytes[2], 0x12);
    EXPECT_EQ(bytes[3], 0x34);
    EXPECT_EQ(bytes[4], 0);
    b.putshort(1, 31); // would run past the buffer
    b.putshort(1, -1);
    EXPECT_EQ(errorTexts(errors), (Strings{"write overflow", "write overflow"}));
}

// writeto(0) only hands out the write position. After the caller has filled in bytes there,
// writeto(2) commits two of them and returns the address where they begin, which is why it equals
// the first pointer.
TEST(Block, WritetoDepositsThenCommits) {
    Block b(8, nullptr);
    char* at = b.writeto(0);
    at[0] = 'h';
    at[1] = 'i';
    EXPECT_EQ(b.writeto(2), at);
    EXPECT_EQ(b.length(), 2);
    EXPECT_EQ(b.inshort(), ('h' << 8) | 'i');
}

TEST(Block, StringDecodeFailures) {
    // The first two bytes of a case are the count. A count of 5 with 2 bytes present is an
    // underflow, while 200 cannot fit a 16-byte block at all and is reported as an overflow. A
    // single byte fails earlier, while the count itself is read.
    struct Case {
        Bytes bytes;
        int32_t capacity;
        const char* error;
    } cases[] = {
        {{0, 5, 'a', 'b'}, 64, "instring underflow"},
        {{0, 200, 'a'}, 16, "instring overflow"},
        {{0}, 16, "read underflow"},
    };
    for (const Case& c : cases) {
        ErrorList errors;
        Block b(c.capacity, &errors);
        b.write(reinterpret_cast<const char*>(c.bytes.data()),
                static_cast<uint32_t>(c.bytes.size()));
        String s("keep");
        b.instring(s);
        EXPECT_STREQ(s.text(), "keep");
        EXPECT_EQ(errorTexts(errors), Strings{c.error});
    }
}

// The count is read as a signed short, so 0xFFFF asks for -1 bytes and the allocation is refused.
// A count of 9 is acceptable in itself but only 2 bytes follow.
TEST(Block, BlockDecodeFailures) {
    struct Case {
        Bytes bytes;
        const char* error;
    } cases[] = {
        {{0x80, 0x00, 1, 2}, "malloc() in Block failed"}, // 32768 reads as negative
        {{0xFF, 0xFF}, "malloc() in Block failed"},
        {{0x00, 0x09, 1, 2}, "read underflow"},
        {{0x00}, "read underflow"},
    };
    for (const Case& c : cases) {
        ErrorList errors;
        Block b(64, &errors);
        b.write(reinterpret_cast<const char*>(c.bytes.data()),
                static_cast<uint32_t>(c.bytes.size()));
        DataBlock d;
        b.inblock(d);
        EXPECT_EQ(d.length(), 0);
        EXPECT_EQ(errorTexts(errors), Strings{c.error});
    }
}

// A cleared string is null, unlike the default String(), which encodes as a zero count. Here not
// even the count is written, and -6 is the code of a buffer error.
TEST(Block, NullStringIsNotWritten) {
    ErrorList errors;
    Block b(16, &errors);
    String s;
    s.clear();
    EXPECT_EQ(b.outstring(s), -6);
    EXPECT_EQ(b.length(), 0);
    EXPECT_EQ(errorTexts(errors), Strings{"bad outstring"});
    EXPECT_EQ(b.errorCount(), 1u);
}

// The two parts are written separately: the count 6 fills 2 of the 4 bytes, then the text fails as
// a whole. A caller that needs all or nothing has to roll back itself.
TEST(Block, LengthStaysWhenTheTextDoesNotFit) {
    ErrorList errors;
    Block b(4, &errors);
    b.outstring(String("abcdef"));
    EXPECT_EQ(b.length(), 2);
    EXPECT_EQ(errorTexts(errors), Strings{"write overflow"});
}

TEST(Block, CompactAndTruncate) {
    Block b(8, nullptr);
    b.write("abcdef", 6);
    char buf[4];
    b.read(buf, 4);
    // The unread "ef" moves to the front, so the length drops from 6 to 2 and the read offset to
    // 0.
    b.compact();
    EXPECT_EQ(b.readOffset(), 0);
    EXPECT_EQ(b.length(), 2);
    EXPECT_EQ(b.inshort(), ('e' << 8) | 'f');
    b.write("xyz", 3);
    b.truncate(3);
    EXPECT_EQ(b.length(), 3);
    b.truncate(0); // never below what was read
    EXPECT_EQ(b.length(), 2);
}

TEST(Block, LongArrays) {
    ErrorList errors;
    Block b(32, &errors);
    int32_t values[] = {7, -1, 300};
    LongArray a(3, values);
    // A two-byte count plus three longs of four bytes makes 14.
    EXPECT_EQ(b.outlongarray(a), 14);
    LongArray back;
    b.inlongarray(back);
    ASSERT_EQ(back.count(), 3);
    std::ostringstream os;
    os << back;
    EXPECT_EQ(os.str(), "7 -1 300");
    EXPECT_EQ(back[5], 0); // the spare slot
    // Ten longs need 42 bytes, more than the whole 32-byte block.
    LongArray big(10);
    EXPECT_EQ(b.outlongarray(big), -1);
    b.reset();
    // A hand-made count of 4 promises 16 bytes, but a single long follows.
    b.outshort(4);
    b.outlong(1);
    b.inlongarray(back);
    EXPECT_EQ(errorTexts(errors),
              (Strings{"write overflow (outlongarray)", "inlongarray underflow"}));
}

TEST(DataBlock, ResizeKeepsBytesAndZeroFills) {
    DataBlock d("abc", 3);
    ASSERT_EQ(d.resize(5), 1);
    EXPECT_EQ(d.length(), 5);
    EXPECT_EQ(d.data()[2], 'c');
    EXPECT_EQ(d.data()[3], 0);
    EXPECT_EQ(d.data()[4], 0);
    // A refused resize returns 0 and keeps the contents, while shrinking to 0 succeeds and leaves
    // a null data pointer.
    EXPECT_EQ(d.resize(-1), 0);
    EXPECT_EQ(d.length(), 5);
    EXPECT_EQ(d.resize(0), 1);
    EXPECT_EQ(d.data(), nullptr);
    DataBlock copy("xy", 2);
    DataBlock other(copy);
    other.data()[0] = 'Q';
    EXPECT_EQ(copy.data()[0], 'x');
    copy = DataBlock();
    EXPECT_EQ(copy.length(), 0);
    std::ostringstream os;
    DataBlock big;
    big.resize(494);
    os << big;
    EXPECT_EQ(os.str(), "<block size=494>");
}
