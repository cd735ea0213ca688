// The dialler on the serial line against a scripted modem, on a virtual clock that moves on at
// every clock read (so the busy guard delays pass too).

#include "comms/Mdial.h"
#include "CommsTestSupport.h"
#include "comms/DialModule.h"
#include "comms/SerialModule.h"
#include "comms/StreamHandle.h"
#include "platform/serial/ScriptedModem.h"
#include "support/SimClock.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The serial module takes its idle hook as a plain function pointer, which cannot carry captures.
// testIdle() is that function and calls whatever a test has put here; with nothing set it returns
// 0, which means go on waiting.
std::function<int()> idleAction;

int testIdle() {
    return idleAction ? idleAction() : 0;
}

// A scripted modem that notes when each run of bytes was sent.
class TimedModem : public platform::ScriptedModem {
public:
    explicit TimedModem(const SimClock& clock) : clock_(clock) {}
    struct Sent {
        std::int64_t ms;
        std::string bytes;
    };
    std::vector<Sent> log;
    // When the text began to go out, -1 if it never did.
    std::int64_t sentAt(const std::string& text) const {
        std::string all;
        for (const Sent& s : log) {
            all += s.bytes;
            // The runs are joined before the search, so a text split over several of them is still
            // found. The time is that of the run that completes it: "at" at 10 and "dt" at 12 give
            // 12 for "atdt".
            if (all.find(text) != std::string::npos) return s.ms;
        }
        return -1;
    }

protected:
    // The run is noted before the base class sees it, so its time is taken before the scripted
    // answer is looked up. Without the call to the base class the script would never answer.
    void onSent(std::string_view bytes) override {
        log.push_back({clock_.ms(), std::string(bytes)});
        ScriptedModem::onSent(bytes);
    }

private:
    const SimClock& clock_;
};

// The text ends with the prompt and a space, while the dialler waits for "ascend%" without it, so
// the match is complete before the last byte.
const char* const connectReply =
    "\r\nCONNECT 38400\r\n\r\nParlomex terminal server\r\n\r\nascend% ";

// The defaults describe a full dial with no reply awaited after the command. A case changes just
// the field it is about.
struct Texts {
    std::string init = "ATZ";
    std::string number = "5551234";
    std::string prefix = "atdt";
    std::string prompt = "ascend%";
    std::string command = "tcp 127.0.0.1 7018";
    std::string reply;
};

class Dialler : public ::testing::Test, public SerialTest {
protected:
    // The modem is made anew each time, so its script and log start empty, and it is attached
    // before any test opens the stream.
    void SetUp() override {
        idleAction = nullptr;
        modem = std::make_shared<TimedModem>(clock);
        platform::attachLine(0, modem);
        stream.push(serial);
        stream.push(dial);
        static const char* args[] = {"client", "-cvec", "96"};
        ASSERT_EQ(serial.configure(0, 0, 0, 38400, 10, &testIdle, 3, args), 0);
    }
    void TearDown() override {
        // Cleared first, because the hook may refer to locals of a test body that has already
        // ended, and closing the stream must not run it.
        idleAction = nullptr;
        stream.close();
        stream.pop();
        stream.pop();
    }
    void configure(const Texts& t) {
        // The texts are kept in the fixture because the dialler is given bare pointers. With
        // configure({}) the argument itself is a temporary that is gone after the call.
        texts = t;
        ASSERT_EQ(dial.configure(texts.init.c_str(), texts.number.c_str(), texts.prefix.c_str(),
                                 texts.prompt.c_str(), texts.command.c_str(), texts.reply.c_str()),
                  0);
        ASSERT_EQ(stream.open(), 0);
    }
    std::string sent() const {
        std::string all;
        for (const TimedModem::Sent& s : modem->log)
            all += s.bytes;
        return all;
    }

    // Declared before the modem, which keeps a reference to it, so that the fixture destroys it
    // later.
    SimClock clock{1000};
    std::shared_ptr<TimedModem> modem;
    StreamHandle stream;
    SerialModule serial;
    DialModule dial;
    Texts texts;
};

TEST_F(Dialler, ScriptsAgainstTheModemsAnswers) {
    // One exchange of the script: the modem answers `reply` once `trigger` has been sent. A
    // trigger may cover several tries, as "ATZ\rATZ\rATZ\r" does to leave the first two
    // unanswered, and the same trigger may come twice with different answers.
    struct Step {
        std::string trigger, reply;
        int carrier = -1;
    };
    struct Case {
        const char* what;
        Texts texts;
        std::vector<Step> steps;
        int result;
        std::string sent;
        // Bounds on the virtual time that connect() takes. They show how many waits ran out, which
        // the sent bytes alone do not.
        double minSeconds, maxSeconds;
        bool echo = false;
    };
    const std::string ok = "\r\nOK\r\n";
    const std::string cmd = "tcp 127.0.0.1 7018\r";
    Texts noInit;
    noInit.init = "";
    Texts noNumber;
    noNumber.number = "";
    Texts noCommand;
    noCommand.command = "";
    Texts noPrefix;
    noPrefix.prefix = "";
    Texts withReply;
    withReply.reply = "CONNECTED";
    const std::vector<Step> happy = {
        {"ATZ\r", ok}, {"at\r", ok}, {"atdt5551234\r", connectReply, 1}};

    // The times follow from the waits. An unanswered init costs about two seconds a try, so an
    // answer to the third comes after 4 and three failures end the dial after 6. A missing prompt
    // costs about 24 seconds a try, hence 24 for one repeat and 72 for three failures. The "at"
    // differs: it is sent once, and silence costs two seconds but does not stop the dial.
    const Case cases[] = {
        {"init answered at once", {}, happy, 0, "ATZ\rat\ratdt5551234\r" + cmd, 0, 1},
        {"an echoing modem", {}, happy, 0, "ATZ\rat\ratdt5551234\r" + cmd, 0, 1, true},
        {"init answered on the third try",
         {},
         {{"ATZ\rATZ\rATZ\r", ok}, {"at\r", ok}, {"atdt5551234\r", connectReply}},
         0,
         "ATZ\rATZ\rATZ\rat\ratdt5551234\r" + cmd,
         4,
         6},
        {"init never answered", {}, {}, -1, "ATZ\rATZ\rATZ\r", 6, 9},
        {"OOK is not OK",
         {},
         {{"ATZ\r", "OOK\r\n"}, {"ATZ\r", ok}, {"at\r", ok}, {"atdt5551234\r", connectReply}},
         0,
         "ATZ\rATZ\rat\ratdt5551234\r" + cmd,
         2,
         4},
        {"no prompt: dial again",
         {},
         {{"ATZ\r", ok},
          {"at\r", ok},
          {"atdt5551234\r", "\r\nCONNECT\r\n"},
          {"atdt5551234\r", connectReply}},
         0,
         "ATZ\rat\ratdt5551234\ratdt5551234\r" + cmd,
         24,
         26},
        {"the prompt never comes",
         {},
         {{"ATZ\r", ok}, {"at\r", ok}},
         -1,
         "ATZ\rat\ratdt5551234\ratdt5551234\ratdt5551234\r",
         72,
         75},
        {"no init: the script starts with at",
         noInit,
         {{"at\r", ok}, {"atdt5551234\r", connectReply}},
         0,
         "at\ratdt5551234\r" + cmd,
         0,
         1},
        {"no modem at all still dials",
         {},
         {{"ATZ\r", ok}, {"atdt5551234\r", connectReply}},
         0,
         "ATZ\rat\ratdt5551234\r" + cmd,
         2,
         4},
        {"no number: no dial", noNumber, {{"ATZ\r", ok}, {"at\r", ok}}, 0, "ATZ\rat\r" + cmd, 0, 1},
        {"no command: done after the prompt", noCommand, happy, 0, "ATZ\rat\ratdt5551234\r", 0, 1},
        {"no prefix: the number alone",
         noPrefix,
         {{"ATZ\r", ok}, {"at\r", ok}, {"5551234\r", connectReply}},
         0,
         "ATZ\rat\r5551234\r" + cmd,
         0,
         1},
        {"a reply awaited after the command",
         withReply,
         {happy[0], happy[1], happy[2], {cmd, "\r\nCONNECTED\r\n"}},
         0,
         "ATZ\rat\ratdt5551234\r" + cmd,
         0,
         1},
        {"the reply never comes", withReply, happy, -1, "ATZ\rat\ratdt5551234\r" + cmd + cmd + cmd,
         72, 75},
        {"the line drops while dialling",
         {},
         {{"ATZ\r", ok, 1}, {"at\r", ok}, {"atdt5551234\r", "\r\nNO CARRIER\r\n", 0}},
         -1,
         "ATZ\rat\ratdt5551234\r",
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp() for the first case and will run TearDown() after
        // the last, so each turn takes down what is there, resets the machine and the driver, and
        // builds the fixture again.
        TearDown();
        platform::resetMachine();
        platform::setSerialDriverVector(cvec);
        pserial_reset();
        SetUp();
        for (const Step& s : c.steps)
            modem->on(s.trigger, s.reply, s.carrier);
        modem->echo(c.echo);
        configure(c.texts);
        // Taken after configure() has opened the stream, so the bounds apply to connect() alone.
        std::int64_t start = clock.ms();
        EXPECT_EQ(stream.connect(), c.result);
        double seconds = static_cast<double>(clock.ms() - start) / 1000.0;
        EXPECT_EQ(sent(), c.sent);
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
    }
}

TEST_F(Dialler, AnIdleHookThatSaysStopEndsTheDialAtOnce) {
    modem->on("ATZ\r", "\r\nOK\r\n").on("at\r", "\r\nOK\r\n");
    configure({});
    std::int64_t abortAt = -1;
    idleAction = [&] {
        // Stop once the dial has been waiting for the prompt for a second.
        std::int64_t dialled = modem->sentAt("atdt");
        if (dialled >= 0 && clock.ms() - dialled > 1000) {
            // Only the first stop is noted; later calls of the hook must not move the time, or a
            // slow return would go unseen.
            if (abortAt < 0) abortAt = clock.ms();
            return 1;
        }
        return 0;
    };
    EXPECT_EQ(stream.connect(), -1);
    ASSERT_GE(abortAt, 0);
    // Within 50 virtual milliseconds the dial has to be over. One that merely gave up this try
    // would send "atdt" again, which the check below would show.
    EXPECT_LT(clock.ms() - abortAt, 50);
    EXPECT_EQ(sent(), "ATZ\rat\ratdt5551234\r");
}

// expect() gives 0 when the text was found, 1 when the time ran out and -1 when the idle hook said
// stop. In "OOK" the first O matches, the second breaks the match and is used up, and the K then
// has no O before it, so the result is 1.
TEST_F(Dialler, ExpectMatchesOnlyAnUnbrokenRun) {
    struct Case {
        std::string bytes;
        int result;
    };
    const Case cases[] = {
        {"OK", 0},  {"xOK", 0}, {"at\r\r\nOK\r\n", 0},
        {"OOK", 1}, // the O that breaks the match is not tried as a first O again
        {"OxK", 1}, {"O", 1},   {"", 1},
    };
    configure({});
    for (const Case& c : cases) {
        modem->feed(c.bytes);
        EXPECT_EQ(expect(dial.module(), "OK", 2), c.result) << c.bytes;
        char junk[64];
        // Whatever expect() left behind, such as the "\r\n" after an OK, is read away so that it
        // cannot take part in the next case.
        while (stream.nread() > 0)
            stream.read(junk, sizeof junk);
    }
    idleAction = [] { return 1; };
    EXPECT_EQ(expect(dial.module(), "OK", 2), -1);
}

// The escape counts only with silence around it, so the hang-up waits at least a second before
// "+++" and another before "ATH\r". The escape is sent without a carriage return, as the exact
// bytes at the end confirm.
TEST_F(Dialler, HangUpGuardsTheEscapeAndEndsWithAth) {
    modem->on("+++", "\r\nOK\r\n").on("ATH\r", "\r\nOK\r\n");
    configure({});
    std::int64_t start = clock.ms();
    EXPECT_EQ(stream.disconnect(), 0);
    std::int64_t plus = modem->sentAt("+++");
    std::int64_t ath = modem->sentAt("ATH\r");
    EXPECT_GE(plus - start, 1000);
    EXPECT_LE(plus - start, 2000);
    EXPECT_GE(ath - plus, 1000); // the guard after the escape, then the OK
    EXPECT_LE(ath - plus, 3000);
    EXPECT_EQ(sent(), "+++ATH\r");
}

// Without the OK the modem may still be passing data through, and an "ATH\r" would then travel to
// the far end as text. It is held back and the result is 1.
TEST_F(Dialler, HangUpWithoutAnOkToTheEscapeSendsNoAth) {
    configure({});
    EXPECT_EQ(stream.disconnect(), 1);
    EXPECT_EQ(sent(), "+++");
}

// The result is 1 here as well, so a caller cannot tell from it which of the two answers was
// missing; only the sent bytes differ.
TEST_F(Dialler, HangUpWithoutAnOkToAthGivesOne) {
    modem->on("+++", "\r\nOK\r\n");
    configure({});
    EXPECT_EQ(stream.disconnect(), 1);
    EXPECT_EQ(sent(), "+++ATH\r");
}

// A closed dialler gives -1, apart from the 1 of a modem that did not answer. The stream can be
// opened again after a close, but a second open without a close between fails.
TEST_F(Dialler, HangUpOfAClosedDiallerFails) {
    configure({});
    stream.close();
    EXPECT_EQ(stream.disconnect(), -1);
    ASSERT_EQ(stream.open(), 0);
    EXPECT_EQ(stream.open(), -1);
}

TEST_F(Dialler, EverythingElsePassesThrough) {
    configure({});
    EXPECT_EQ(stream.handle(), -1);
    EXPECT_EQ(stream.dgram(1), 1);
    EXPECT_EQ(stream.dgram(0), 0);
    EXPECT_EQ(stream.write("raw", 3), 3);
    modem->feed("back");
    char buf[8];
    // The bytes reach the stream only as the machine runs, so it is ticked until all four are
    // there and a single read can take them.
    while (stream.nread() < 4)
        platform::machineTick();
    EXPECT_EQ(stream.read(buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "back");
    EXPECT_EQ(sent(), "raw");

    // This module was never pushed onto a stream, and configuring it fails.
    DialModule loose;
    EXPECT_EQ(loose.configure("", "", "", "", "", ""), -1);
}

} // namespace
