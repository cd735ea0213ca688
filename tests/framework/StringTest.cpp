/*
 * Checks a string whose copies share one reference-counted rep, and the comparators used for
 * searching and sorting. Appending gives the changed string a rep of its own, while writing
 * through text() alters the shared one. A string can also be null, after clear() or when it
 * borrows a null pointer, and it then reads and compares as an empty one.
 */
#include "framework/String.h"
#include "framework/StringPair.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <sstream>

TEST(String, EmptyStringHasARep) {
    String s;
    EXPECT_FALSE(s.isNull());
    EXPECT_EQ(s.length(), 0);
    EXPECT_STREQ(s.text(), "");
}

TEST(String, CopiesShareOneRepUntilOneChanges) {
    String a("abc");
    String b(a);
    EXPECT_EQ(a.rep(), b.rep());
    EXPECT_EQ(a.rep()->refs, 2);
    b.append("x");
    EXPECT_NE(a.rep(), b.rep());
    EXPECT_STREQ(a.text(), "abc");
    EXPECT_STREQ(b.text(), "abcx");
    // The append let go of the shared rep, so a is its only holder again.
    EXPECT_EQ(a.rep()->refs, 1);
}

TEST(String, WritingThroughTextChangesEverySharer) {
    String a("nick");
    String b = a;
    // text() hands out the shared bytes without splitting them off first, so code that must not
    // affect other copies cannot edit in place like this.
    for (char* p = a.text(); *p; ++p)
        *p = static_cast<char>(std::toupper(*p));
    EXPECT_STREQ(b.text(), "NICK");
}

TEST(String, BytesStopAtNul) {
    const char bytes[] = {'a', 'b', 0, 'c'};
    // The count is an upper limit: four bytes with a NUL at index 2 give "ab", while "abcdef"
    // limited to 3 gives "abc".
    EXPECT_STREQ(String(bytes, 4).text(), "ab");
    EXPECT_STREQ(String("abcdef", 3).text(), "abc");
    String s("x");
    s.appendBytes(bytes, 4);
    EXPECT_STREQ(s.text(), "xab");
}

TEST(String, SelfAssignmentAndSelfAppend) {
    String s("ab");
    const StringRep* rep = s.rep();
    String& same = s;
    s = same;
    EXPECT_EQ(s.rep(), rep);
    EXPECT_STREQ(s.text(), "ab");
    s += s;
    EXPECT_STREQ(s.text(), "abab");
    // The argument points into the string's own buffer, so the old bytes must stay readable until
    // they have been copied. The length goes from 4 to 8.
    s.append(s.text());
    EXPECT_STREQ(s.text(), "abababab");
    s = s.text();
    EXPECT_STREQ(s.text(), "abababab");
}

TEST(String, BorrowedTextIsNotCopiedNorFreed) {
    char buf[] = "keep";
    {
        // Passing true borrows buf instead of copying it. The string must not free it, as it is a
        // local array here, and buf has to outlive the string.
        String b(buf, true);
        EXPECT_EQ(b.text(), buf);
        EXPECT_EQ(b.rep()->owned, 0);
    }
    EXPECT_STREQ(buf, "keep");
    String n(nullptr, true);
    EXPECT_TRUE(n.isNull());
    EXPECT_EQ(n.length(), 0);
    EXPECT_STREQ(n.text(), "");
    // Without borrowing, a null pointer gives an empty string that is not null, unlike the case
    // above.
    String owned(static_cast<const char*>(nullptr));
    EXPECT_FALSE(owned.isNull());
    EXPECT_STREQ(owned.text(), "");
}

TEST(String, ClearMakesNullAndNullIsSafe) {
    String s("x");
    s.clear();
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(s.length(), 0);
    EXPECT_TRUE(s == String(""));
    std::ostringstream os;
    os << s;
    EXPECT_EQ(os.str(), "");
    // Appending to a null string is allowed and gives it text again.
    s.append("y");
    EXPECT_STREQ(s.text(), "y");
}

TEST(String, EqualityAndConcatenation) {
    String a("Abc");
    String shared = a;
    EXPECT_TRUE(a == shared);
    EXPECT_TRUE(a == String("Abc"));
    EXPECT_TRUE(a != String("abc"));
    String c = a + String("def");
    EXPECT_STREQ(c.text(), "Abcdef");
    EXPECT_STREQ(a.text(), "Abc");
    c += "!";
    EXPECT_STREQ(c.text(), "Abcdef!");
}

TEST(String, StreamInputKeepsEveryCharacter) {
    std::istringstream in("two words\n and more");
    // The old content is replaced, and unlike the >> of std::string this one reads on past spaces
    // and line ends to the end of the input.
    String s("old");
    in >> s;
    EXPECT_STREQ(s.text(), "two words\n and more");
}

TEST(String, Comparators) {
    String a("alpha"), b("beta"), a2("alpha");
    EXPECT_LT(compareStrings(&a, &b), 0);
    EXPECT_EQ(compareStrings(&a, &a2), 0);
    void* slots[] = {&b, &a};
    // qsort passes the addresses of the slots, so this comparator follows one more pointer than
    // compareStrings to reach the text.
    std::qsort(slots, 2, sizeof(void*), compareStringPtrs);
    EXPECT_EQ(slots[0], &a);
}

TEST(StringPair, KeyComparators) {
    StringPair x(String("doom"), String("C:\\GAMES\\DOOM.EXE"));
    StringPair y(String("abuse"), String("C:\\ABUSE.EXE"));
    // The key carries an empty value and still matches x, so a lookup needs just the key half
    // filled in.
    StringPair key(String("doom"), String());
    EXPECT_EQ(compareKey(&key, &x), 0);
    EXPECT_NE(compareKey(&key, &y), 0);
    void* slots[] = {&x, &y};
    std::qsort(slots, 2, sizeof(void*), compareKeyByPointer);
    EXPECT_EQ(slots[0], &y);
    EXPECT_STREQ(x.value.text(), "C:\\GAMES\\DOOM.EXE");
}
