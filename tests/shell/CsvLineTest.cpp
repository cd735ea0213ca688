/*
 * Checks how one line of comma-separated text is split into fields, and how a file of such lines
 * is read and searched. Each table row goes into a temporary stream, is read once with the line
 * counter at 1, and is judged by the result, the fields, the counter, the error text and the bytes
 * still unread. The result is 0 for a good line, 1 for an error and -1 when the file ends before a
 * line end. The DatFile tests expect the same codes from a real file, where the counter runs on
 * between reads and each search starts over.
 */
#include "shell/CsvLine.h"
#include "shell/DatFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

Fields texts(FieldList& fields) {
    Fields out;
    for (String* s : fields)
        out.push_back(s->text());
    return out;
}

// The bytes left in the stream.
std::string rest(FILE* f) {
    std::string s;
    // An int keeps EOF apart from a byte of 0xFF. The loop drains the stream, so nothing can be
    // read from it afterwards.
    for (int c; (c = std::fgetc(f)) != EOF;)
        s += static_cast<char>(c);
    return s;
}

FILE* streamOf(const std::string& bytes) {
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Stdio needs a reposition between writing and reading one stream, and the read must start at
    // the first byte. The temporary file is opened in binary mode, so CR LF reaches the reader
    // unchanged.
    std::rewind(f);
    return f;
}

struct CsvCase {
    const char* name;
    std::string input;
    int result;
    Fields fields;
    // The counter starts at 1: 2 means that the line was used up, with or without an error, and 1
    // that the file ended first.
    int16_t lineAfter;
    std::string errors;
    std::string left; // what the next read starts with
};

// The longest field accepted. The quoted row adds a doubled quote to it, which counts as one
// character, and so reaches 104 and fails.
const std::string kLong103(103, 'x');

// Fields finished before an error or the end of the file stay in the list, and the one being read
// is lost: "a,b" without a line end leaves only "a". After an error the rest of that line is
// skipped, so the next read starts at "next". A quote directly before the line end must not cost
// the following line as well.
const CsvCase kCsvCases[] = {
    {"two fields", "a,b\n", 0, {"a", "b"}, 2, "", ""},
    {"empty line", "\nx\n", 0, {""}, 2, "", "x\n"},
    {"empty middle field", "a,,b\n", 0, {"a", "", "b"}, 2, "", ""},
    {"trailing comma", "a,\n", 0, {"a", ""}, 2, "", ""},
    {"quoted comma", "\"x,y\",z\n", 0, {"x,y", "z"}, 2, "", ""},
    {"doubled quote inside quotes", "\"a\"\"b\"\n", 0, {"a\"b"}, 2, "", ""},
    {"doubled quote unquoted", "a\"\"b\n", 0, {"a\"b"}, 2, "", ""},
    {"empty quoted fields", "\"\",\"\"\n", 0, {"", ""}, 2, "", ""},
    {"quote first inside quotes", "\"\"\"a\"\n", 0, {"\"a"}, 2, "", ""},
    {"blanks tabs kept", " a ,\tb \n", 0, {" a ", "\tb "}, 2, "", ""},
    {"CR LF is a line end", "a,b\r\nc\r\n", 0, {"a", "b"}, 2, "", "c\r\n"},
    {"lone CR kept", "a\rb\n", 0, {"a\rb"}, 2, "", ""},
    {"field of 103", kLong103 + "\n", 0, {kLong103}, 2, "", ""},
    {"no line end", "a,b", -1, {"a"}, 1, "", ""},
    {"file ends after a quote", "\"a\"", -1, {}, 1, "", ""},
    {"empty file", "", -1, {}, 1, "", ""},
    {"stray quote",
     "a,b\"c,d\nnext\n",
     1,
     {"a"},
     2,
     "Error, line 1: missing quoted quote\n",
     "next\n"},
    {"stray quote before line end",
     "ab\"\nnext\n",
     1,
     {},
     2,
     "Error, line 1: missing quoted quote\n",
     "next\n"},
    {"stray quote before comma skips the line",
     "ab\",c\nnext\n",
     1,
     {},
     2,
     "Error, line 1: missing quoted quote\n",
     "next\n"},
    {"unclosed quote",
     "x,\"abc\nnext\n",
     1,
     {"x"},
     2,
     "Error, line 1: missing closing string quote\n",
     "next\n"},
    {"text after closing quote",
     "\"a\"b,c\nnext\n",
     1,
     {},
     2,
     "Error, line 1: missing closing string quote\n",
     "next\n"},
    {"text after empty quotes",
     "\"\"x\nnext\n",
     1,
     {},
     2,
     "Error, line 1: missing quoted quote\n",
     "next\n"},
    {"field of 104",
     std::string(104, 'y') + ",z\nnext\n",
     1,
     {},
     2,
     "Error, line 1: field longer than 103 characters\n",
     "next\n"},
    {"quoted field of 104",
     "\"" + kLong103 + "\"\"\"\nnext\n",
     1,
     {},
     2,
     "Error, line 1: field longer than 103 characters\n",
     "next\n"},
};

// Googletest finds this by argument lookup and shows the row's name in place of the raw bytes of
// the struct.
void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvLineCases : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvLineCases, ReadsOneLine) {
    const CsvCase& c = GetParam();
    FILE* f = streamOf(c.input);
    FieldList fields;
    int16_t line = 1;
    testing::internal::CaptureStderr();
    int result = readCsvLine(fields, f, line);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(texts(fields), c.fields);
    EXPECT_EQ(line, c.lineAfter);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(rest(f), c.left);
    std::fclose(f);
}

INSTANTIATE_TEST_SUITE_P(Csv, CsvLineCases, ::testing::ValuesIn(kCsvCases), [](const auto& info) {
    std::string n = info.param.name;
    // Test names may hold only letters, digits and underscores, so "two fields" becomes
    // "two_fields". Two rows whose names differ only in other characters would clash. The cast is
    // needed because isalnum is undefined for negative values.
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(CsvLine, ErrorsCarryTheCounterAndANullStreamLeavesItAlone) {
    FILE* f = streamOf("\"open\n");
    FieldList fields;
    int16_t line = 7;
    testing::internal::CaptureStderr();
    EXPECT_EQ(readCsvLine(fields, f, line), 1);
    // The report carries the number of the line that failed, 7, and the counter then moves past it
    // to 8. With a null stream no line is used up, so the report says 8 and the counter stays
    // there.
    EXPECT_EQ(line, 8);
    EXPECT_EQ(readCsvLine(fields, nullptr, line), 1);
    EXPECT_EQ(line, 8);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error, line 7: missing closing string quote\n"
              "Error, line 8: cannot read csv source file\n");
    std::fclose(f);
}

TEST(CsvLine, GetFieldChecksTheIndex) {
    FieldList fields;
    fields.append(new String("a"));
    fields.append(new String("b"));
    String out("unchanged");
    // Here 1 means success and 0 failure, unlike readCsvLine. Index 2 equals the count and is
    // already out of range, and a refused index leaves the output as it was.
    EXPECT_EQ(getCsvField(fields, 2, out), 0);
    EXPECT_EQ(getCsvField(fields, -1, out), 0);
    EXPECT_STREQ(out.text(), "unchanged");
    EXPECT_EQ(getCsvField(fields, 1, out), 1);
    EXPECT_STREQ(out.text(), "b");
}

class DatFileTest : public TempFolderTest {};

TEST_F(DatFileTest, ReadsLinesAndFindsRecordsFromTheStartEachTime) {
    writeFile("GAME.DAT", "CHESS,C:\\GAMES\\CHESS,CHESS.EXE\r\n"
                          "bad\"line,x\r\n"
                          "TANKS,C:\\TANKS,TANKS.EXE -c%P\r\n");
    DatFile dat("game.dat"); // found whatever its case
    ASSERT_EQ(dat.open(), 1);

    testing::internal::CaptureStderr();
    EXPECT_EQ(dat.readLine(), 0);
    EXPECT_EQ(texts(dat.fields()), (Fields{"CHESS", "C:\\GAMES\\CHESS", "CHESS.EXE"}));
    EXPECT_EQ(dat.readLine(), 1);
    EXPECT_EQ(dat.readLine(), 0);
    // Three lines were passed from a start at 1, the bad one included.
    EXPECT_EQ(dat.line(), 4);
    EXPECT_EQ(dat.readLine(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error, line 2: missing quoted quote\n");

    testing::internal::CaptureStderr();
    // A search compares the field at the given index and leaves the matching record in the fields,
    // which is where getField then reads. The TANKS record has fields 0 to 2, so 3 is refused.
    EXPECT_EQ(dat.find(0, "TANKS"), 1);
    String program;
    EXPECT_EQ(dat.getField(2, program), 1);
    EXPECT_STREQ(program.text(), "TANKS.EXE -c%P");
    EXPECT_EQ(dat.getField(3, program), 0);
    EXPECT_EQ(dat.line(), 4);

    EXPECT_EQ(dat.find(0, "CHESS"), 1); // starts again from the first line
    EXPECT_EQ(dat.line(), 2);
    EXPECT_EQ(dat.find(0, "chess"), 0); // exact comparison
    EXPECT_EQ(dat.fields().count(), 0);
    // No record has a field 5, which counts as no match and not as an error.
    EXPECT_EQ(dat.find(5, "CHESS"), 0);
    EXPECT_EQ(dat.find(1, "C:\\TANKS"), 1);
    // The bad line is passed over on every search, and reported each time.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error, line 2: missing quoted quote\n"
                                                      "Error, line 2: missing quoted quote\n"
                                                      "Error, line 2: missing quoted quote\n"
                                                      "Error, line 2: missing quoted quote\n");
}

TEST_F(DatFileTest, WithoutAFileEveryReadFails) {
    DatFile dat("modem.dat");
    testing::internal::CaptureStderr();
    EXPECT_EQ(dat.open(), 0);
    // A search gives 0 here just as it does for a record that is not there, so its result alone
    // does not tell the two apart.
    EXPECT_EQ(dat.find(0, "x"), 0);
    EXPECT_EQ(dat.readLine(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error, line 0: cannot read dat source\n"
              "Error, line 1: cannot read csv source file\n");
}

} // namespace
