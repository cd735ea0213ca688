// The client's whole stack end to end: the provider dials the virtual modem, reaches the
// terminal server's prompt, has it open a TCP connection to a local server that speaks the data
// link, and message envelopes travel both ways through the connection router; then the drain,
// the hang-up, the close and the stop.

#include "CommsTestSupport.h"
#include "comms/SerialStackProvider.h"
#include "comms/StreamHandle.h"
#include "framework/ByteStream.h"
#include "framework/DataBlock.h"
#include "framework/ErrorList.h"
#include "framework/Messages.h"
#include "framework/StreamRouter.h"
#include "platform/serial/VirtualModem.h"
#include "support/LinkServer.h"
#include "support/SimClock.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

std::int64_t modemMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch())
        .count();
}

// The connection router's byte stream over the stream handle.
class HandleStream : public ByteStream {
public:
    HandleStream(StreamHandle& h, ErrorList* errors) : ByteStream(errors), h_(h) {}
    std::int32_t read(char* buffer, std::uint32_t n) override {
        std::int32_t got = h_.read(buffer, static_cast<std::int32_t>(n));
        if (got == 0 && n > 0) setEof();
        return got;
    }
    std::int32_t write(const char* buffer, std::int32_t n) override { return h_.write(buffer, n); }
    std::int32_t available() override {
        h_.poll();
        std::int32_t n = h_.nread();
        if (n < 0) setEof();
        return n;
    }
    std::int32_t handle() override { return h_.handle(); }
    std::int32_t wait(std::int32_t timeout) override { return h_.wait(timeout); }

private:
    StreamHandle& h_;
};

// Collects each envelope a router writes.
class Capture : public ByteStream {
public:
    Capture() : ByteStream(nullptr) {}
    std::int32_t read(char*, std::uint32_t) override { return 0; }
    std::int32_t write(const char* buffer, std::int32_t n) override {
        envelopes.emplace_back(buffer, static_cast<std::size_t>(n));
        return n;
    }
    std::int32_t available() override { return 0; }
    std::int32_t handle() override { return -1; }
    std::int32_t wait(std::int32_t) override { return 0; }
    std::vector<std::string> envelopes;
};

std::string record(std::size_t i, std::size_t size) {
    std::string r(size, '\0');
    for (std::size_t k = 0; k < size; ++k)
        r[k] = static_cast<char>((i * 31 + k * 7) % 251 == 0 ? 0x10 : (i * 31 + k * 7) % 251);
    return r;
}

// The envelopes a router writes for the records, each in a message M.
template <class M>
std::vector<std::string> envelopesOf(const std::vector<std::string>& records) {
    Capture capture;
    ErrorList errors;
    StreamRouter router(&capture, "X", &errors);
    for (const std::string& r : records) {
        M m(DataBlock(r.data(), static_cast<std::int32_t>(r.size())),
            static_cast<std::int32_t>(r.size()));
        router.send(&m);
    }
    return capture.envelopes;
}

// An envelope without its sequence number, which the receiving router restarts when the other
// side's numbering starts at 0 again.
std::string unnumbered(std::string envelope) {
    if (envelope.size() >= 8) envelope[6] = envelope[7] = 0;
    return envelope;
}

char arg0[] = "client";
char arg1[] = "-cvec";
char arg2[] = "96";
char* args[] = {arg0, arg1, arg2, nullptr};

TEST(DialUpEndToEnd, EnvelopesBothWaysOverTheVirtualModem) {
    SerialTest machine;
    platform::attachLine(0, nullptr); // the virtual modem, the default line
    ::unsetenv("PARLOMEX_COM1");

    std::vector<std::string> up, down;
    for (std::size_t i = 0; i < 12; ++i) {
        up.push_back(record(i, 1 + i * 150));
        down.push_back(record(i + 100, 2070 - i * 160)); // the first all but fills an envelope
    }
    LinkServer server(envelopesOf<P2A>(down));

    LinkConfig config;
    config.argc = 3;
    config.argv = args;
    config.port = 0;
    config.speed = 38400;
    config.timeout = 10;
    config.init = "ATZ";
    config.prefix = "atdt";
    config.number = "5551234";
    String command("tcp 127.0.0.1 ");
    command.append(std::to_string(server.port()).c_str());
    SerialStackProvider provider(config, nullptr, command);

    StreamHandle stream;
    SerialModule* lineHolder = nullptr;
    ASSERT_EQ(provider.start(&stream, &lineHolder), nullptr);
    ASSERT_EQ(stream.open(), 0);
    ASSERT_EQ(stream.connect(), 0);
    auto* modem = dynamic_cast<platform::VirtualModem*>(platform::lineOfCom(0).get());
    ASSERT_NE(modem, nullptr);
    EXPECT_TRUE(modem->callUp());
    auto connected = Steady::now();

    ErrorList errors;
    HandleStream bytes(stream, &errors);
    auto router = std::make_unique<StreamRouter>(&bytes, "C", &errors);
    std::size_t sent = 0;
    std::vector<std::string> got;
    auto deadline = Steady::now() + std::chrono::seconds(20);
    while ((got.size() < down.size() || !server.delivered()) && Steady::now() < deadline &&
           errors.count() == 0) {
        // A write waits inside the link while there is no credit, and nothing is read then;
        // this client writes when the link can take the frame at once.
        StreamModule* top = stream.head()->top;
        if (sent < up.size() && top->txroom(top) > 0) {
            A2P m(DataBlock(up[sent].data(), static_cast<std::int32_t>(up[sent].size())),
                  static_cast<std::int32_t>(up[sent].size()));
            router->send(&m);
            ++sent;
        }
        while (router->poll() == 1) {
            Message* m = router->receive();
            ASSERT_NE(m, nullptr);
            ASSERT_EQ(m->kind(), P2A::Kind);
            auto* p = static_cast<P2A*>(m);
            got.emplace_back(reinterpret_cast<const char*>(p->record.data()),
                             static_cast<std::size_t>(p->record.length()));
            delete m;
        }
        stream.wait(0);
    }
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(got.size(), down.size());
    EXPECT_TRUE(got == down);
    std::vector<std::string> atServer = server.received();
    std::vector<std::string> expected = envelopesOf<A2P>(up);
    ASSERT_EQ(atServer.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(unnumbered(atServer[i]) == unnumbered(expected[i]))
            << "envelope " << i << ": " << atServer[i].size() << " bytes for "
            << expected[i].size();

    EXPECT_LT(Steady::now() - connected, std::chrono::seconds(5));
    EXPECT_EQ(provider.drain(), 0);
    router.reset();

    // The hang-up's guard times, on a clock that runs at every read and goes on from the
    // modem's own.
    SimClock clock(1000);
    platform::setIdleBackoff(false);
    std::int64_t base = modemMs() + 10;
    modem->setClock([&clock, base] { return base + clock.ms(); });
    EXPECT_EQ(stream.disconnect(), 0);
    EXPECT_FALSE(modem->callUp());
    EXPECT_EQ(stream.close(), 0);
    provider.stop(&stream);
    platform::setIdleBackoff(true);
    auto waitClose = Steady::now() + std::chrono::seconds(5);
    while (!server.closed() && Steady::now() < waitClose)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(server.closed());
}

} // namespace
