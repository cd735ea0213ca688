// The setup tool, run as a person would run it.

#include "ProgramRun.h"
#include "ToolFolder.h"

#include <gtest/gtest.h>

namespace {

// The answers come through a pipe and are not echoed, so the expected output is just these prompts
// joined, with any refusals between them. A prompt asked again after a refusal comes without its
// leading newline, hence the substr(1) further down.
const std::string kResolution = "Please specify the resolution you want 640x480 (1), 800x600 (2): ";
const std::string kVesa = "\nWould you like to use a VESA driver y/n ";
const std::string kComms = "\nWould you like to change the comms settings y/n ";
const std::string kPort = "\nSpecify the communications port 1-4 (default 1): ";
const std::string kIrq = "\nSpecify the irq (<enter> for default): ";
const std::string kAddr = "\nSpecify the port address (<enter> for default): ";

// Written without indentation on purpose: setup indents the entries by two spaces, so a rewritten
// file can be told from an untouched one.
const std::string kSmallIni = "[comms]\nport=COM1\nspeed=19200\n[display]\nvideo=\n";

class SetupTest : public ToolFolderTest {
protected:
    // The program runs inside root_, where the tests put parlomex.ini. All answers are written at
    // once and the input is then closed, so a question beyond the last answer meets the end of
    // input. A sizeLimit of -1 sets no limit.
    RunResult setup(const std::string& input, long sizeLimit = -1) {
        ProgramRun run;
        run.program = SETUP_PROGRAM;
        run.folder = root_.string();
        run.input = input;
        run.fileSizeLimit = sizeLimit;
        return runProgram(run);
    }
};

// The answers in order: 2 gives _SVRES256COLOR, the first y gives SVGATYPE=vesa, the second y
// opens the comms questions, 3 gives COM3, and the two empty lines leave irq and addr present but
// empty. The speed, which is not asked for, stays.
TEST_F(SetupTest, FullDialogueWritesDisplayAndCommsSettings) {
    writeFile("parlomex.ini", kSmallIni);
    RunResult r = setup("2\ny\ny\n3\n\n\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kResolution + kVesa + kComms + kPort + kIrq + kAddr);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile("parlomex.ini"), "[comms]\n  port=COM3\n  speed=19200\n  irq=\n  addr=\n"
                                        "[display]\n  video=_SVRES256COLOR\n  SVGATYPE=vesa\n");
}

// The comms question counts as no at the end of input, so port, irq and addr are not asked and no
// irq or addr entry is added. The display entries are written all the same, with empty values.
TEST_F(SetupTest, EndOfInputTakesTheDefaultsAndLeavesCommsAlone) {
    writeFile("parlomex.ini", kSmallIni);
    RunResult r = setup("");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kResolution + kVesa + kComms);
    EXPECT_EQ(readFile("parlomex.ini"),
              "[comms]\n  port=COM1\n  speed=19200\n[display]\n  video=\n  SVGATYPE=\n");
}

// Each question has its own rules. The resolution refuses a leading space (" 2"), but the VESA
// question takes " Y" and the port takes " 2". Empty or blank replies to the VESA question are
// asked again with a shorter prompt, while "x" at the comms question counts as no. An irq of " 5"
// keeps its space and is therefore stored in quotes.
TEST_F(SetupTest, AnswersAndWhatTheyWrite) {
    struct Case {
        const char* input;
        std::string out;
        std::string display;
        // The entries expected under [comms], as `display` holds those under [display]; the check
        // below puts both behind their headings to get the whole file.
        std::string comms;
    } cases[] = {
        {"1\nn\nn\n", kResolution + kVesa + kComms, "  video=\n  SVGATYPE=\n", "  port=COM1\n"},
        // Only the first character is checked, then the number must be 2.
        {"22\nn\nn\n", kResolution + kVesa + kComms, "  video=\n  SVGATYPE=\n", "  port=COM1\n"},
        {"2x\nn\nn\n", kResolution + kVesa + kComms, "  video=_SVRES256COLOR\n  SVGATYPE=\n",
         "  port=COM1\n"},
        {"3\n\n 2\n1x\nn\nn\n",
         kResolution + "Please enter 1 or 2\n" + kResolution + "Please enter 1 or 2\n" +
             kResolution + "Please enter 1 or 2\n" + kResolution + kVesa + kComms,
         "  video=\n  SVGATYPE=\n", "  port=COM1\n"},
        {"2\n\n \t\nyes\nno\n",
         kResolution + kVesa + "Invalid reply [y/n]: Invalid reply [y/n]: " + kComms,
         "  video=_SVRES256COLOR\n  SVGATYPE=vesa\n", "  port=COM1\n"},
        {"1\n Y\nx\n", kResolution + kVesa + kComms, "  video=\n  SVGATYPE=vesa\n",
         "  port=COM1\n"},
        {"1\nn\ny\n0\n5\nabc\n 2\n 5\n0x3F8\n",
         kResolution + kVesa + kComms + kPort + "Specify a value between 1 and 4\n" +
             kPort.substr(1) + "Specify a value between 1 and 4\n" + kPort.substr(1) +
             "Specify a value between 1 and 4\n" + kPort.substr(1) + kIrq + kAddr,
         "  video=\n  SVGATYPE=\n", "  port=COM2\n  irq=\" 5\"\n  addr=0x3F8\n"},
        {"1\nn\ny\n 2\n", kResolution + kVesa + kComms + kPort + kIrq + kAddr,
         "  video=\n  SVGATYPE=\n", "  port=COM2\n  irq=\n  addr=\n"},
        {"1\nn\ny\n", kResolution + kVesa + kComms + kPort + kIrq + kAddr,
         "  video=\n  SVGATYPE=\n", "  port=COM1\n  irq=\n  addr=\n"},
        // Answers typed on a DOS console end in CR LF.
        {"2\r\ny\r\ny\r\n4\r\n7\r\n\r\n", kResolution + kVesa + kComms + kPort + kIrq + kAddr,
         "  video=_SVRES256COLOR\n  SVGATYPE=vesa\n", "  port=COM4\n  irq=7\n  addr=\n"},
    };
    for (const Case& c : cases) {
        // The cases share one folder and each run saves its answers, so the file has to be reset
        // before every case.
        writeFile("parlomex.ini", "[display]\n[comms]\n  port=COM1\n");
        RunResult r = setup(c.input);
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_EQ(r.out, c.out) << c.input;
        EXPECT_EQ(readFile("parlomex.ini"), "[display]\n" + c.display + "[comms]\n" + c.comms)
            << c.input;
    }
}

// The file starts with CR LF line ends and no [display] section; the rewritten one has plain
// newlines, and the new section comes last. Lists keep their commas, even the trailing one in
// "9,", and the element with a space, "CHESS.EXE -c%P", gains quotes.
TEST_F(SetupTest, KeepsTheOtherSettingsAndDropsComments) {
    writeFile("PARLOMEX.INI", "[comms]\r\n; where the service is\r\nip_address=127.0.0.1\r\n"
                              "port=COM2\r\nspeed=38400\r\n[modem]\r\ntype=\"Generic 14400\"\r\n"
                              "init=\"AT&F,S0=0\"\r\n[dial]\r\nprefix=9,\r\nnumber=5550100\r\n"
                              "[games]\r\nCHESS=C:\\GAMES\\CHESS,CHESS.EXE -c%P\r\n");
    RunResult r = setup("1\nn\nn\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(exists("parlomex.ini")); // the file as it is spelt was rewritten
    EXPECT_EQ(readFile("PARLOMEX.INI"), "[comms]\n  ip_address=127.0.0.1\n  port=COM2\n"
                                        "  speed=38400\n[modem]\n  type=\"Generic 14400\"\n"
                                        "  init=\"AT&F,S0=0\"\n[dial]\n  prefix=9,\n"
                                        "  number=5550100\n[games]\n"
                                        "  CHESS=C:\\GAMES\\CHESS,\"CHESS.EXE -c%P\"\n"
                                        "[display]\n  video=\n  SVGATYPE=\n");
}

// The empty output shows that the file is looked for before the first question, although answers
// were waiting.
TEST_F(SetupTest, WithoutParlomexIniItEndsAt255AndSaysNothing) {
    RunResult r = setup("1\nn\nn\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(exists("parlomex.ini"));
}

TEST_F(SetupTest, RefusesToRewriteAFileWhoseReadingReportedErrors) {
    const std::string broken = "[comms]\n  port=COM1\n  speed\n  irq=3\n[dial]\n  number=1\n";
    writeFile("parlomex.ini", broken);
    RunResult r = setup("2\ny\nn\n");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error, line 3: expected '=', got(NEWLINE)\n"
                     "Error, line 4: expected section name, got(irq=3)\n"
                     "parlomex.ini not changed: correct the errors above and run setup again.\n");
    EXPECT_EQ(readFile("parlomex.ini"), broken);
}

TEST_F(SetupTest, WarningsAloneDoNotStopIt) {
    // The escape ends at the bracket, which is no hex digit, so the file starts with the single
    // byte 1. That byte is gone from the rewritten file.
    writeFile("parlomex.ini", "\x01[display]\n");
    RunResult r = setup("1\nn\nn\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Warning, line 1: unprintable character in whitespace\n");
    EXPECT_EQ(readFile("parlomex.ini"), "[display]\n  video=\n  SVGATYPE=\n");
}

TEST_F(SetupTest, AFailedWriteEndsAt255AfterTheQuestionsAndKeepsTheFile) {
    writeFile("parlomex.ini", kSmallIni);
    // 16 bytes is less than the new contents need, so saving fails. The limit applies to regular
    // files and not to pipes, so the prompts still arrive in full.
    RunResult r = setup("2\ny\ny\n3\n\n\n", 16);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, kResolution + kVesa + kComms + kPort + kIrq + kAddr);
    EXPECT_EQ(r.err, "\nUnable to write parlomex.ini.\n");
    EXPECT_EQ(readFile("parlomex.ini"), kSmallIni);
    // Counts the entries of the folder: parlomex.ini alone, so the failed write left no partial
    // file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_), {}), 1);
}

// An element of parlomex.ini holds at most 103 characters.
TEST_F(SetupTest, AnAnswerTooLongToStoreIsRefusedAndAskedAgain) {
    const std::string kTooLong = "Please enter at most 103 characters\n";
    writeFile("parlomex.ini", kSmallIni);
    // For the irq, 104 digits are refused and 103 are stored, which pins the limit from both
    // sides. For the address, the line of 300 characters brings a single refusal, so it is
    // consumed whole and its rest is not taken as the next answer.
    RunResult r = setup("1\nn\ny\n1\n" + std::string(104, '9') + "\n" + std::string(103, '9') +
                        "\n" + std::string(300, 'x') + "\n0x2F8\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kResolution + kVesa + kComms + kPort + kIrq + kTooLong + kIrq.substr(1) +
                         kAddr + kTooLong + kAddr.substr(1));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile("parlomex.ini"),
              "[comms]\n  port=COM1\n  speed=19200\n  irq=" + std::string(103, '9') +
                  "\n  addr=0x2F8\n[display]\n  video=\n  SVGATYPE=\n");
}

} // namespace
