/*
 * Checks the reading, lookup, change and writing of a settings file made of sections, named values
 * and comma-separated elements. A file is read into ordered lists in memory, and a write puts
 * those lists out as a whole new file. Repeated sections and names are kept, and a lookup takes
 * the first. The lookup codes tell what was missing: 0 nothing, 1 the section, 2 the name, 3 the
 * element; a setter gives the same codes for what it had to create. The dump text lets two states
 * be compared.
 */
#include "shell/IniFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>

namespace {

// The sections held, one line each: "[name]" and "name=<e1>|<e2>".
std::string dump(const IniFile& ini) {
    std::string out;
    for (IniSection* s : ini.sections()) {
        out += "[" + std::string(s->name.text()) + "]\n";
        for (IniValue* v : s->values) {
            out += std::string(v->name.text()) + "=";
            // The angle brackets keep a value with no elements, "x=", apart from one with a single
            // empty element, "x=<>".
            for (int32_t i = 0; i < v->elements.count(); ++i)
                out += (i ? "|<" : "<") + std::string(v->elements.at(i)->text()) + ">";
            out += "\n";
        }
    }
    return out;
}

struct ReadCase {
    const char* name;
    std::string file;
    std::string held;
    std::string reports;
    // Warnings are not counted: the row that reports three of them expects 0.
    int errors;
};

const ReadCase kReadCases[] = {
    {"plain value", "[comms]\nport=COM1\n", "[comms]\nport=<COM1>\n", "", 0},
    {"blanks around equals belong to name and element", "[comms]\nport = COM1\n",
     "[comms]\nport =< COM1>\n", "", 0},
    {"elements", "[a]\n  x=1,\"b,c\",\n", "[a]\nx=<1>|<b,c>|<>\n", "", 0},
    {"name characters", "[a]\nA&b_1 c=v\nx\t=1\n", "[a]\nA&b_1 c=<v>\nx=<1>\n", "", 0},
    {"comment inside a section", "[a]\n  ; note, with \"quotes\n;\nx=1\n", "[a]\nx=<1>\n", "", 0},
    {"value on the header line", "[a] x=1\n", "[a]\nx=<1>\n", "", 0},
    {"blanks inside section names", "[ a b ]\n", "[ a b ]\n", "", 0},
    {"header ended by line end", "[a\nx=1\n", "[a]\nx=<1>\n", "", 0},
    {"unprintables dropped from section name", "[a\x01z]\n", "[az]\n", "", 0},
    {"same names twice", "[a]\nx=1\nx=2\n[a]\n", "[a]\nx=<1>\nx=<2>\n[a]\n", "", 0},
    {"CR LF lines", "[comms]\r\n\r\n  port=COM1\r\n", "[comms]\nport=<COM1>\n", "", 0},
    {"no final line end", "[a]\nx=1", "[a]\nx=\n", "", 0},
    {"comment before first section", "; Parlomex settings\n[a]\nx=1\n", "[a]\nx=<1>\n",
     "Error, line 1: expected section name, got(; Parlomex settings)\n", 1},
    {"name without equals ends the section", "[a]\nw=0\nx\ny=1\n[b]\nz=2\n",
     "[a]\nw=<0>\n[b]\nz=<2>\n",
     "Error, line 3: expected '=', got(NEWLINE)\n"
     "Error, line 4: expected section name, got(y=1)\n",
     2},
    {"name at end of file", "[a]\nx", "[a]\n", "Error, line 2: expected '=', got(EOF)\n", 1},
    {"other character after name", "[a]\nx-y=1\nz=2\n", "[a]\n",
     "Error, line 2: expected '=', got(-)\n"
     "Error, line 3: expected section name, got(z=2)\n",
     2},
    {"value name not starting with a letter", "[a]\n1x=2\n[b]\n", "[a]\n[b]\n",
     "Error, line 2: expected value name, got(1x=2)\n", 1},
    {"null section name", "[]\nx=1\n[b]\n", "[b]\n",
     "Error, line 1: null section name\n"
     "Error, line 2: expected section name, got(x=1)\n",
     2},
    {"csv error drops the value and ends the section", "[a]\nx=\"b\ny=1\n[c]\nz=3\n",
     "[a]\n[c]\nz=<3>\n",
     "Error, line 2: missing closing string quote\n"
     "Error, line 3: expected section name, got(y=1)\n",
     2},
    {"unprintable whitespace is a warning", "\x01[a]\n\rx=1\n\x7f", "[a]\nx=<1>\n",
     "Warning, line 1: unprintable character in whitespace\n"
     "Warning, line 2: unprintable character in whitespace\n"
     "Warning, line 3: unprintable character in whitespace\n",
     0},
    {"long line shown cut to 100", std::string(150, 'q') + "\n[a]\n", "[a]\n",
     "Error, line 1: expected section name, got(" + std::string(100, 'q') + ")\n", 1},
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class IniReadCases : public TempFolderTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadCases, ReadsAndReports) {
    const ReadCase& c = GetParam();
    writeFile("test.ini", c.file);
    IniFile ini("test.ini");
    testing::internal::CaptureStderr();
    // The result is 0 even for rows with errors, since it only tells that the file could be read.
    // What was wrong in it shows in the reports and in errorCount.
    EXPECT_EQ(ini.read(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.reports);
    EXPECT_EQ(dump(ini), c.held);
    EXPECT_EQ(ini.errorCount(), c.errors);
}

INSTANTIATE_TEST_SUITE_P(Ini, IniReadCases, ::testing::ValuesIn(kReadCases), [](const auto& info) {
    // Turns the row's name into a valid test name, so "CR LF lines" runs as "CR_LF_lines".
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

class IniFileTest : public TempFolderTest {};

TEST_F(IniFileTest, ReadAppendsAndAMissingFileChangesNothing) {
    writeFile("a.ini", "[a]\nx=1\n");
    IniFile ini("a.ini");
    EXPECT_EQ(ini.read(), 0);
    // Reading does not clear what is held, so the second read adds the same section again.
    EXPECT_EQ(ini.read(), 0);
    EXPECT_EQ(dump(ini), "[a]\nx=<1>\n[a]\nx=<1>\n");

    IniFile other("missing.ini");
    other.setString("s", "n", "v");
    // A missing file gives 1 and leaves the values set before it in place.
    EXPECT_EQ(other.read(), 1);
    EXPECT_EQ(dump(other), "[s]\nn=<v>\n");
}

TEST_F(IniFileTest, LineNumbersRunOnOverEveryRead) {
    writeFile("a.ini", "[a]\n\nx\n");
    IniFile ini("a.ini");
    testing::internal::CaptureStderr();
    ini.read();
    ini.read();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error, line 3: expected '=', got(NEWLINE)\n"
              "Error, line 6: expected '=', got(NEWLINE)\n");
}

TEST_F(IniFileTest, WriteRewritesTheWholeFileInItsOwnFormat) {
    writeFile("PARLOMEX.INI", "[comms]\n; the line\nport=COM1\nspeed = 19200\n"
                              "[modem]\ninit=\"AT&F,S0=0\",x\n");
    IniFile ini("parlomex.ini");
    ASSERT_EQ(ini.read(), 0);
    ini.setString("modem", "type", "Generic 14400");
    ini.setString("new", "quote", "say \"hi\"");
    ini.setString("new", "bare", "a\"b");
    ini.setString("new", "tab", "a\tb");
    // The 0 is the element's index; the calls without an index set element 0.
    ini.setString("empty", "none", 0, "");
    EXPECT_EQ(ini.write(), 0);
    // The comment and the old layout are gone, because only the lists are written. The space
    // before "=" is part of the name and comes back with it. An element with a space, comma, tab
    // or quote is put in quotes with its own quotes doubled, so say "hi" becomes "say ""hi""",
    // while COM1 and the empty element stay bare.
    EXPECT_EQ(readFile("PARLOMEX.INI"), "[comms]\n"
                                        "  port=COM1\n"
                                        "  speed =\" 19200\"\n"
                                        "[modem]\n"
                                        "  init=\"AT&F,S0=0\",x\n"
                                        "  type=\"Generic 14400\"\n"
                                        "[new]\n"
                                        "  quote=\"say \"\"hi\"\"\"\n"
                                        "  bare=\"a\"\"b\"\n"
                                        "  tab=\"a\tb\"\n"
                                        "[empty]\n"
                                        "  none=\n");
    EXPECT_FALSE(std::filesystem::exists("parlomex.ini")); // the existing spelling was kept
}

TEST_F(IniFileTest, WrittenFilesReadBackAsTheyWere) {
    // Elements that a careless writer would spoil: edge blanks, separators, quotes, carriage
    // returns, characters with a meaning elsewhere in the file, and bytes that cannot be printed.
    const char* elements[] = {"",     " lead", "trail ",     "a,b", "\"",  "\"\"x", "x\"",
                              "cr\r", "\r",    "semi;colon", "[x]", "a=b", "tab\t", "\x01\x7f\xff"};
    IniFile ini("round.ini");
    int index = 0;
    for (const char* e : elements)
        ini.setString("s", "v", index++, e);
    // 103 characters is the longest element that can be read back.
    ini.setString("s", "long", std::string(103, 'z').c_str());
    ini.setString("odd section; name[", "x & y_1 ", "1");
    ASSERT_EQ(ini.write(), 0);

    IniFile back("round.ini");
    testing::internal::CaptureStderr();
    ASSERT_EQ(back.read(), 0);
    // The file must come back without even a warning, not only with equal contents.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(dump(back), dump(ini));
}

TEST_F(IniFileTest, WriteRefusesWhatCouldNotBeReadBackAndKeepsTheOldFile) {
    // Each row breaks one rule of the reader. A name starts with a letter and goes on with
    // letters, digits, spaces, "&" or "_"; a tab at its end would be dropped. A section name
    // cannot be empty or hold "]" or an unprintable character. An element cannot hold a line end
    // or pass 103 characters.
    struct Bad {
        const char* section;
        const char* name;
        std::string element;
    } cases[] = {
        {"s", "1x", "v"},
        {"s", "a-b", "v"},
        {"s", "", "v"},
        {"s", "a=b", "v"},
        {"s", "x\t", "v"},
        {"s", "_x", "v"},
        {"a]b", "x", "v"},
        {"", "x", "v"},
        {"a\x01", "x", "v"},
        {"s", "x", "a\nb"},
        {"s", "x", std::string(104, 'z')},
    };
    for (const Bad& b : cases) {
        writeFile("users.ini", "[users]\n  ANNA=PW\n");
        IniFile ini("users.ini");
        ASSERT_EQ(ini.read(), 0);
        ini.setString(b.section, b.name, b.element.c_str());
        // One bad entry refuses the whole write, so the good ANNA entry beside it is not rewritten
        // either.
        EXPECT_EQ(ini.write(), 1) << b.section << "/" << b.name;
        EXPECT_EQ(readFile("users.ini"), "[users]\n  ANNA=PW\n") << b.section << "/" << b.name;
    }
}

TEST_F(IniFileTest, AFailedWriteKeepsTheOldFile) {
    writeFile("users.ini", "[users]\n  ANNA=PW\n");
    IniFile ini("users.ini");
    ASSERT_EQ(ini.read(), 0);
    // The new contents come to 282 bytes, far over the limit set below. A writer that buffers its
    // output may meet the failure only when it flushes or closes the file.
    ini.setString("users", "BOB", std::string(100, 'p').c_str());
    for (int i = 0; i < 20; ++i)
        ini.setString("more", ("N" + std::to_string(i)).c_str(), "x");

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write call fails instead and the writer can report it.
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, because an unprivileged process could not raise the hard one
    // again.
    small.rlim_cur = 32;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = ini.write();
    // The limit holds for the whole process, so it is lifted before any check can fail and write
    // to a log. This is why the result is kept in a variable.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);

    EXPECT_EQ(result, 1);
    EXPECT_EQ(readFile("users.ini"), "[users]\n  ANNA=PW\n");
    // The folder holds just users.ini, so the failed write left no partial file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

TEST_F(IniFileTest, GetCodes) {
    writeFile("t.ini", "[s]\n  n=1,-12abc, 7 ,x,2.5e1,99999999999\n  e=\n");
    IniFile ini("t.ini");
    ASSERT_EQ(ini.read(), 0);
    // The code tells only whether the element exists, not whether it is a number: "x" gives 0 and
    // the number 0. Numbers are taken from the start of the text, so "-12abc" is -12, and "2.5e1"
    // is 2 as an integer but 25 as a double. A value too large for the integer stops at INT32_MAX.
    // The elements of n are 0 to 5, so 6 gives 3, and "e=" holds one empty element. Names and
    // sections are compared with case.
    struct Case {
        const char* section;
        const char* name;
        int index;
        int code;
        const char* text;
        int32_t number;
        double real;
    } cases[] = {
        {"s", "n", 0, 0, "1", 1, 1.0},
        {"s", "n", 1, 0, "-12abc", -12, -12.0},
        {"s", "n", 2, 0, " 7 ", 7, 7.0},
        {"s", "n", 3, 0, "x", 0, 0.0},
        {"s", "n", 4, 0, "2.5e1", 2, 25.0},
        {"s", "n", 5, 0, "99999999999", INT32_MAX, 99999999999.0},
        {"s", "n", 6, 3, "", 0, 0.0},
        {"s", "n", -1, -1, "", 0, 0.0},
        {"s", "e", 0, 0, "", 0, 0.0},
        {"s", "N", 0, 2, "", 0, 0.0},
        {"S", "n", 0, 1, "", 0, 0.0},
    };
    for (const Case& c : cases) {
        // The starting values differ from every expected one, which shows that a failed get clears
        // its output and does not leave it alone.
        String text("stale");
        int32_t number = 42;
        double real = 4.2;
        EXPECT_EQ(ini.getString(c.section, c.name, c.index, text), c.code) << c.name << c.index;
        EXPECT_STREQ(text.text(), c.text) << c.name << c.index;
        EXPECT_EQ(ini.getInt(c.section, c.name, c.index, number), c.code);
        EXPECT_EQ(number, c.number) << c.name << c.index;
        EXPECT_EQ(ini.getDouble(c.section, c.name, c.index, real), c.code);
        EXPECT_DOUBLE_EQ(real, c.real) << c.name << c.index;
    }
    String first;
    EXPECT_EQ(ini.getString("s", "n", first), 0); // element 0 by default
    EXPECT_STREQ(first.text(), "1");
}

TEST_F(IniFileTest, SetCodesAndWhatTheyWrite) {
    writeFile("t.ini", "[s]\n  n=a,b\n");
    IniFile ini("t.ini");
    ASSERT_EQ(ini.read(), 0);
    // A negative index is refused with -1 and adds nothing.
    EXPECT_EQ(ini.setString("s", "n", -1, "x"), -1);
    EXPECT_EQ(ini.setString("s", "n", 1, "B"), 0);
    // The value had elements 0 and 1. Setting 4 fills 2 and 3 with empty elements, which gives
    // "a,B,,,E" in the file.
    EXPECT_EQ(ini.setString("s", "n", 4, "E"), 3);
    EXPECT_EQ(ini.setString("s", "m", 2, "t"), 2);
    // The code names the outermost thing created: the section is new here, so the result is 1
    // although the name and the element are new too.
    EXPECT_EQ(ini.setString("u", "k", 1, "v"), 1);
    EXPECT_EQ(ini.setInt("u", "i", -7), 2);
    EXPECT_EQ(ini.setDouble("u", "d", 1.5), 2);
    // Element 0 exists already, as the empty one made when element 1 was set, so the code is 0.
    EXPECT_EQ(ini.setInt("u", "k", 0, 12), 0);
    ASSERT_EQ(ini.write(), 0);
    EXPECT_EQ(readFile("t.ini"), "[s]\n"
                                 "  n=a,B,,,E\n"
                                 "  m=,,t\n"
                                 "[u]\n"
                                 "  k=12,v\n"
                                 "  i=-7\n"
                                 "  d=1.500000\n");
}

TEST_F(IniFileTest, WalkingTheNamesOfASection) {
    writeFile("users.ini", "[default]\n  nickname=ANNA\n[users]\n  BOB=B1,B2\n  ANNA=\n  CARL\n");
    IniFile ini("users.ini");
    testing::internal::CaptureStderr();
    ASSERT_EQ(ini.read(), 0);
    testing::internal::GetCapturedStderr();

    String out("stale");
    // With no section chosen both walking calls give 1, and a failed findSection leaves it that
    // way.
    EXPECT_EQ(ini.nextName(out), 1);
    EXPECT_EQ(ini.getElement(0, out), 1);
    EXPECT_EQ(ini.findSection("none"), 1);
    EXPECT_EQ(ini.nextName(out), 1);
    EXPECT_STREQ(out.text(), "");

    EXPECT_EQ(ini.findSection("users"), 0);
    // Choosing a section puts the walk before its first name, so there is no current value yet and
    // the code is 2.
    EXPECT_EQ(ini.getElement(0, out), 2);
    EXPECT_EQ(ini.nextName(out), 0);
    EXPECT_STREQ(out.text(), "BOB");
    EXPECT_EQ(ini.getElement(1, out), 0);
    EXPECT_STREQ(out.text(), "B2");
    EXPECT_EQ(ini.getElement(2, out), 3);
    // A negative index counts as a missing element here, unlike in getString, where it gives -1.
    EXPECT_EQ(ini.getElement(-1, out), 3);
    EXPECT_EQ(ini.nextName(out), 0);
    EXPECT_STREQ(out.text(), "ANNA");
    // Reaching the end clears the output but does not move the walk, so the last name stays
    // current for getElement.
    EXPECT_EQ(ini.nextName(out), 2); // CARL had no "=" and was dropped
    EXPECT_STREQ(out.text(), "");
    EXPECT_EQ(ini.getElement(0, out), 0); // still ANNA's
    EXPECT_STREQ(out.text(), "");

    EXPECT_EQ(ini.findSection("users"), 0); // starts again
    EXPECT_EQ(ini.nextName(out), 0);
    EXPECT_STREQ(out.text(), "BOB");
}

TEST_F(IniFileTest, DeletingSectionsAndNames) {
    writeFile("t.ini", "[a]\n  x=1\n[b]\n  y=2\n  z=3\n[a]\n  w=4\n");
    IniFile ini("t.ini");
    ASSERT_EQ(ini.read(), 0);
    String out;

    EXPECT_EQ(ini.findSection("b"), 0);
    EXPECT_EQ(ini.nextName(out), 0); // y
    EXPECT_EQ(ini.deleteName("b", "y"), 0);
    // Deleting the current name must move the walk back one place. Otherwise z, which slides into
    // y's place, would be skipped.
    EXPECT_EQ(ini.nextName(out), 0); // the walk goes on with z
    EXPECT_STREQ(out.text(), "z");
    EXPECT_EQ(ini.deleteName("b", "y"), 2);
    EXPECT_EQ(ini.deleteName("c", "y"), 1);

    EXPECT_EQ(ini.deleteSection("a"), 0); // the first [a] only
    // The walk follows its section when an earlier one is removed. The 2 means the end of the
    // names, as z was the last; a lost section would have given 1.
    EXPECT_EQ(ini.nextName(out), 2);      // still on [b], now at index 0
    EXPECT_EQ(ini.deleteSection("b"), 0);
    EXPECT_EQ(ini.nextName(out), 1); // the chosen section is gone
    EXPECT_EQ(ini.deleteSection("b"), 1);
    // What remains is the second [a], which lookups now find as the first of its name.
    EXPECT_EQ(dump(ini), "[a]\nw=<4>\n");
    EXPECT_EQ(ini.getString("a", "w", out), 0);
    EXPECT_STREQ(out.text(), "4");
}

// Long lists are looked up through an index; what a lookup finds must stay
// what a scan finds: the first of a name, also after changes.
TEST_F(IniFileTest, LookupsInLongListsFindWhatAScanFinds) {
    const int kValues = 3000;
    std::string file = "[big]\n";
    for (int i = 0; i < kValues; ++i)
        file += "  N" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    // A second N5 at the far end, which lookups must not prefer to the first; the repeated s7
    // below does the same for sections.
    file += "  N5=later\n";
    for (int i = 0; i < 1500; ++i)
        file += "[s" + std::to_string(i) + "]\n  x=" + std::to_string(i) + "\n";
    file += "[s7]\n  x=later\n";
    writeFile("long.ini", file);
    IniFile ini("long.ini");
    ASSERT_EQ(ini.read(), 0);

    String out;
    ASSERT_EQ(ini.findSection("big"), 0);
    int walked = 0;
    while (ini.nextName(out) == 0) {
        String element;
        ASSERT_EQ(ini.getString("big", out, element), 0) << out.text();
        // Skipping the leading N leaves the expected value: N17 holds "17". The walk also meets
        // the second N5, and there too the lookup must give the first one's "5".
        std::string expected = out.text() + 1;
        EXPECT_STREQ(element.text(), expected.c_str());
        ++walked;
    }
    // The 3000 numbered names and the repeated N5.
    EXPECT_EQ(walked, kValues + 1);
    // N begins every numbered name but is none of them, so only a whole name may match.
    EXPECT_EQ(ini.getString("big", "N", out), 2);
    EXPECT_EQ(ini.getString("s7", "x", out), 0);
    EXPECT_STREQ(out.text(), "7");

    // After a deletion the next of the name is the first.
    EXPECT_EQ(ini.deleteName("big", "N5"), 0);
    EXPECT_EQ(ini.getString("big", "N5", out), 0);
    EXPECT_STREQ(out.text(), "later");
    EXPECT_EQ(ini.deleteSection("s7"), 0);
    EXPECT_EQ(ini.getString("s7", "x", out), 0);
    EXPECT_STREQ(out.text(), "later");
    // s8 stood behind the deleted s7 and has moved up one place, so a position remembered from
    // before would now lead to the wrong section.
    EXPECT_EQ(ini.getString("s8", "x", out), 0);
    EXPECT_STREQ(out.text(), "8");

    // Added values and sections are found, and found again rather than added twice.
    EXPECT_EQ(ini.setString("big", "NEW", "1"), 2);
    EXPECT_EQ(ini.setString("big", "NEW", "2"), 0);
    EXPECT_EQ(ini.setString("added", "x", "1"), 1);
    EXPECT_EQ(ini.setString("added", "x", "2"), 0);
    EXPECT_EQ(ini.getString("big", "NEW", out), 0);
    EXPECT_STREQ(out.text(), "2");
    EXPECT_EQ(ini.getString("added", "x", out), 0);
    EXPECT_STREQ(out.text(), "2");

    // A name handed out is a copy: changing it in place renames nothing.
    ASSERT_EQ(ini.findSection("big"), 0);
    ASSERT_EQ(ini.nextName(out), 0);
    out.text()[0] = 'X';
    EXPECT_EQ(ini.getString("big", "N0", out), 0);
    // X0 is what the changed copy now says. Finding it would mean that the caller's text was still
    // shared with the list.
    EXPECT_EQ(ini.getString("big", "X0", out), 2);
}

TEST_F(IniFileTest, ShortListsKeepTheirCapacitiesAndSteps) {
    std::string file = "[a]\n  v=1,2,3,4,5,6,7,8,9,10,11\n";
    for (int i = 0; i < 6; ++i)
        file += "  n" + std::to_string(i) + "=x\n";
    for (int i = 0; i < 10; ++i)
        file += "[s" + std::to_string(i) + "]\n";
    writeFile("t.ini", file);
    IniFile ini("t.ini");
    ASSERT_EQ(ini.read(), 0);
    // The capacities step through 5, 10 and 20. [a] and ten more make 11 sections, which need 20;
    // v and six more make 7 values, which fit in 10; the 11 elements of v need 20 again. A section
    // without values stays at 5.
    EXPECT_EQ(ini.sections().capacity(), 20); // 11 sections
    IniSection* a = ini.sections().at(0);
    EXPECT_EQ(a->values.capacity(), 10); // 7 values
    EXPECT_EQ(a->values.at(0)->elements.capacity(), 20);
    EXPECT_EQ(ini.sections().at(1)->values.capacity(), 5);
}

} // namespace
