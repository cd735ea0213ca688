/*
 * Checks how the text form of a COM port's line becomes a line object, and how the in-memory and
 * scripted lines used as test doubles behave. The LineChoice tests go from parsing one string to
 * building a line from environment variables, which are shared by the whole process and so are
 * unset again at the end. The PacedLine test wraps a MemoryLine and runs on a clock it moves by
 * hand, while the last two drive ScriptedModem and MemoryLine directly through write, read and
 * their test controls.
 */
#include "platform/serial/LineFactory.h"
#include "platform/serial/MemoryLine.h"
#include "platform/serial/PacedLine.h"
#include "platform/serial/PtyLine.h"
#include "platform/serial/ScriptedModem.h"
#include "platform/serial/TcpLine.h"
#include "platform/serial/TtyLine.h"
#include "platform/serial/VirtualModem.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>

namespace {

using Kind = platform::LineChoice::Kind;

// Rows that are refused still fill in Modem for the kind, but nothing past ok and the error text
// is checked for them. The port bounds are tested from both sides: 1 passes, while 0 and 65536 are
// refused.
TEST(LineChoice, ParsesTheFourFormsWithTheirOptionsAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool ok;
        Kind kind;
        const char* a;
        const char* b;
        // These defaults are what a choice without options must report, so rows without options
        // leave them out. The text seed=0x10 shows that hexadecimal is read too, giving 16.
        double rate = 0;
        std::uint64_t seed = 1;
    };
    const Case cases[] = {
        {"", true, Kind::Modem, "", ""},
        {"modem", true, Kind::Modem, "", ""},
        {"pty", true, Kind::Pty, "", ""},
        {"tty:/dev/ttyUSB0", true, Kind::Tty, "/dev/ttyUSB0", ""},
        {"tcp:127.0.0.1:7018", true, Kind::Tcp, "127.0.0.1", "7018"},
        {"tcp:[::1]:7018", true, Kind::Tcp, "::1", "7018"},
        {"tcp:host.example:1", true, Kind::Tcp, "host.example", "1"},
        {"tty:", false, Kind::Modem, "", ""},
        {"tty:ttyS0", false, Kind::Modem, "", ""},
        {"tcp:host", false, Kind::Modem, "", ""},
        {"tcp::7018", false, Kind::Modem, "", ""},
        {"tcp:host:0", false, Kind::Modem, "", ""},
        {"tcp:host:65536", false, Kind::Modem, "", ""},
        {"tcp:host:7018x", false, Kind::Modem, "", ""},
        {"Modem", false, Kind::Modem, "", ""},
        {"serial", false, Kind::Modem, "", ""},
        {"modem,ber=1e-5", true, Kind::Modem, "", "", 1e-5},
        {"pty,ber=0.25,seed=7", true, Kind::Pty, "", "", 0.25, 7},
        {"tcp:127.0.0.1:7018,seed=0x10,ber=1", true, Kind::Tcp, "127.0.0.1", "7018", 1, 16},
        {"modem,ber=0", true, Kind::Modem, "", ""},
        {"modem,ber=2", false, Kind::Modem, "", ""},
        {"modem,ber=-1e-3", false, Kind::Modem, "", ""},
        {"modem,ber=nan", false, Kind::Modem, "", ""},
        {"modem,ber=1e-5x", false, Kind::Modem, "", ""},
        {"modem,ber=", false, Kind::Modem, "", ""},
        {"modem,", false, Kind::Modem, "", ""},
        {"modem,seed=-1", false, Kind::Modem, "", ""},
        {"modem,ber=1e-5,ber=1e-4", false, Kind::Modem, "", ""},
        {"modem,noise=1", false, Kind::Modem, "", ""},
        {"carrier-pigeon,ber=1e-5", false, Kind::Modem, "", ""},
    };
    for (const Case& c : cases) {
        platform::LineChoice choice;
        std::string error;
        ASSERT_EQ(platform::parseLineChoice(c.text, choice, error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(choice.kind, c.kind) << c.text;
        EXPECT_EQ(choice.bitErrorRate, c.rate) << c.text;
        EXPECT_EQ(choice.noiseSeed, c.seed) << c.text;
        if (c.kind == Kind::Tty) {
            EXPECT_EQ(choice.path, c.a);
        }
        if (c.kind == Kind::Tcp) {
            EXPECT_EQ(choice.host, c.a);
            EXPECT_EQ(choice.port, c.b);
        }
    }
}

TEST(LineChoice, EnvironmentChoosesEachPortsLine) {
    ::unsetenv("PARLOMEX_COM1");
    ::setenv("PARLOMEX_COM2", "tty:/dev/ttyS1", 1);
    ::setenv("PARLOMEX_COM3", "tcp:127.0.0.1:9", 1);
    ::setenv("PARLOMEX_COM4", "bogus", 1);
    std::string error;
    // The index counts from zero, so 0 stands for COM1. With its variable unset the port gets the
    // virtual modem, the same as the empty text in the parser's table.
    auto com1 = platform::makeLineForCom(0, error);
    auto com2 = platform::makeLineForCom(1, error);
    auto com3 = platform::makeLineForCom(2, error);
    EXPECT_NE(dynamic_cast<platform::VirtualModem*>(com1.get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::TtyLine*>(com2.get()), nullptr);
    EXPECT_NE(dynamic_cast<platform::TcpLine*>(com3.get()), nullptr);
    EXPECT_EQ(platform::makeLineForCom(3, error), nullptr);
    EXPECT_NE(error.find("PARLOMEX_COM4: unknown serial line 'bogus'"), std::string::npos);
    ::setenv("PARLOMEX_SERIAL_PACING", "1", 1);
    // COM1 is still unset here; pacing puts its wrapper outermost, which is why the cast now looks
    // for PacedLine and not VirtualModem.
    auto paced = platform::makeLineForCom(0, error);
    EXPECT_NE(dynamic_cast<platform::PacedLine*>(paced.get()), nullptr);
    for (const char* v :
         {"PARLOMEX_COM2", "PARLOMEX_COM3", "PARLOMEX_COM4", "PARLOMEX_SERIAL_PACING"})
        ::unsetenv(v);
}

TEST(PacedLine, HoldsBothDirectionsToTheProgrammedRate) {
    using namespace std::chrono;
    steady_clock::time_point now{};
    auto inner = std::make_unique<platform::MemoryLine>();
    platform::MemoryLine* raw = inner.get();
    // The lambda reads now by reference, so adding to it below moves the line's time without any
    // sleeping.
    platform::PacedLine line(std::move(inner), [&now] { return now; });
    line.setRate(9600); // 960 bytes a second
    EXPECT_EQ(raw->rate(), 9600u);
    std::string big(5000, 'p');
    raw->feed(big);
    std::size_t sent = 0, received = 0;
    // One second in steps of 1 ms. The loop offers 64 bytes a step, 64000 in all, and 5000 wait to
    // be read, so both totals are bounded by the pace and not by the supply: about 960 each way.
    for (int ms = 0; ms < 1000; ++ms) {
        now += milliseconds(1);
        sent += line.write(reinterpret_cast<const std::uint8_t*>(big.data()), 64);
        std::uint8_t buf[64];
        received += line.read(buf, sizeof buf);
    }
    EXPECT_NEAR(static_cast<double>(sent), 960, 20);
    EXPECT_NEAR(static_cast<double>(received), 960, 20);
    // Unknown rate: no pacing.
    platform::PacedLine free(std::make_unique<platform::MemoryLine>());
    EXPECT_EQ(free.write(reinterpret_cast<const std::uint8_t*>(big.data()), 5000), 5000u);
}

TEST(ScriptedModem, AnswersEachStepInTurn) {
    platform::ScriptedModem modem;
    modem.on("ATZ\r", "\r\nOK\r\n").on("ATD", "\r\nCONNECT 9600\r\nascend% ", 1).on("tcp ", "");
    std::string error;
    modem.open(error);
    auto send = [&](const std::string& s) {
        modem.write(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    auto take = [&] {
        std::string out;
        std::uint8_t b[256];
        std::size_t n;
        while ((n = modem.read(b, sizeof b)) > 0)
            out.append(reinterpret_cast<char*>(b), n);
        return out;
    };
    EXPECT_FALSE(modem.status().dcd);
    send("ATDT1\r"); // out of turn: nothing
    EXPECT_EQ(take(), "");
    // The command comes in two writes, so the step must match on gathered text and not on a single
    // write.
    send("AT");
    send("Z\r");
    EXPECT_EQ(take(), "\r\nOK\r\n");
    send("ATDT555\r");
    EXPECT_EQ(take(), "\r\nCONNECT 9600\r\nascend% ");
    EXPECT_TRUE(modem.status().dcd);
    EXPECT_EQ(modem.stepsLeft(), 1u);
    // The last step has an empty answer, so what is read back after this is the echo alone.
    modem.echo(true);
    send("tcp h 1\r");
    EXPECT_EQ(take(), "tcp h 1\r");
    EXPECT_EQ(modem.stepsLeft(), 0u);
    EXPECT_EQ(modem.sent(), "ATDT1\rATZ\rATDT555\rtcp h 1\r");
}

TEST(MemoryLine, StallLimitAndOpenFailure) {
    platform::MemoryLine line;
    std::string error;
    line.failOpen("no cable");
    EXPECT_FALSE(line.open(error));
    EXPECT_EQ(error, "no cable");
    line.failOpen("");
    EXPECT_TRUE(line.open(error));
    line.stall(true);
    EXPECT_EQ(line.write(reinterpret_cast<const std::uint8_t*>("abc"), 3), 0u);
    line.stall(false);
    // Of abc two bytes are taken. The stalled write before it must leave no trace, or takeSent
    // would return more than ab.
    line.limitWrites(2);
    EXPECT_EQ(line.write(reinterpret_cast<const std::uint8_t*>("abc"), 3), 2u);
    EXPECT_EQ(line.takeSent(), "ab");
}

} // namespace
