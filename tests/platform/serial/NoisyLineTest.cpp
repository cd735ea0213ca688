// The noise option of a COM port's line (its parsing is in LinesTest): the line it wraps, the rate
// of flipped bits over a long run in both directions, and the same flips for the same seed.

#include "platform/serial/NoisyLine.h"
#include "platform/serial/LineFactory.h"
#include "platform/serial/MemoryLine.h"
#include "platform/serial/VirtualModem.h"

#include <bit>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>

namespace {

using platform::MemoryLine;
using platform::NoisyLine;

std::uint64_t setBits(const std::string& s) {
    std::uint64_t n = 0;
    for (unsigned char c : s)
        n += static_cast<std::uint64_t>(std::popcount(c));
    return n;
}

TEST(LineNoise, EnvironmentWrapsThePortsLine) {
    ::setenv("PARLOMEX_COM2", "modem,ber=1e-4,seed=3", 1);
    std::string error;
    auto line = platform::makeLineForCom(1, error);
    ::unsetenv("PARLOMEX_COM2");
    auto* noisy = dynamic_cast<NoisyLine*>(line.get());
    ASSERT_NE(noisy, nullptr) << error;
    EXPECT_NE(dynamic_cast<platform::VirtualModem*>(&noisy->inner()), nullptr);
    ::setenv("PARLOMEX_COM2", "modem,ber=0", 1);
    line = platform::makeLineForCom(1, error);
    ::unsetenv("PARLOMEX_COM2");
    EXPECT_NE(dynamic_cast<platform::VirtualModem*>(line.get()), nullptr); // a clean line
}

// Eight million bits each way at 1e-3: the flips are within 4 % of the 8000 expected (about
// four standard deviations), every flip shows in the bytes, and bytes the line did not take
// count for nothing.
TEST(LineNoise, FlipsBitsAtTheRateOverALongRun) {
    constexpr std::size_t kBytes = 1000000;
    constexpr double kRate = 1e-3;
    auto inner = std::make_unique<MemoryLine>();
    MemoryLine* far = inner.get();
    NoisyLine line(std::move(inner), kRate, 42);
    const std::string zeros(kBytes, '\0');
    far->feed(zeros);
    std::string received;
    std::uint8_t buf[4096];
    while (std::size_t n = line.read(buf, sizeof buf))
        received.append(reinterpret_cast<char*>(buf), n);
    ASSERT_EQ(received.size(), kBytes);
    EXPECT_NEAR(static_cast<double>(line.receivedFlips()), kBytes * 8 * kRate,
                kBytes * 8 * kRate * 0.04);
    EXPECT_EQ(setBits(received), line.receivedFlips());

    far->limitWrites(700); // a line that takes part of each write
    std::size_t sent = 0;
    while (sent < kBytes)
        sent += line.write(reinterpret_cast<const std::uint8_t*>(zeros.data()) + sent,
                           std::min<std::size_t>(4096, kBytes - sent));
    ASSERT_EQ(far->sent().size(), kBytes);
    EXPECT_NEAR(static_cast<double>(line.sentFlips()), kBytes * 8 * kRate,
                kBytes * 8 * kRate * 0.04);
    EXPECT_EQ(setBits(far->sent()), line.sentFlips());
}

TEST(LineNoise, TheSameSeedGivesTheSameFlips) {
    auto run = [](std::uint64_t seed) {
        auto inner = std::make_unique<MemoryLine>();
        MemoryLine* far = inner.get();
        NoisyLine line(std::move(inner), 1e-2, seed);
        std::string data(20000, 'U');
        for (std::size_t at = 0; at < data.size(); at += 333)
            line.write(reinterpret_cast<const std::uint8_t*>(data.data()) + at,
                       std::min<std::size_t>(333, data.size() - at));
        return far->sent();
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
    EXPECT_NE(run(7), std::string(20000, 'U'));
}

TEST(LineNoise, RateOneFlipsEveryBit) {
    auto inner = std::make_unique<MemoryLine>();
    MemoryLine* far = inner.get();
    NoisyLine line(std::move(inner), 1, 1);
    far->feed(std::string("\x00\x0f", 2));
    std::uint8_t buf[2];
    ASSERT_EQ(line.read(buf, 2), 2u);
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(buf[1], 0xF0);
}

} // namespace
