// Encode and decode throughput of a mix of messages like the client's own
// traffic: input, screen messages, API answers and service records.

#include "framework/Block.h"
#include "framework/ByteStream.h"
#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/StreamRouter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<Message>> mix() {
    std::vector<std::unique_ptr<Message>> v;
    DataBlock record;
    record.resize(200);
    DataBlock chunk;
    chunk.resize(1000);
    v.emplace_back(new Mkey(13));
    v.emplace_back(new Mmouse_move(320, 240));
    v.emplace_back(new Mmouse_ldown(320, 240));
    v.emplace_back(new Mshow);
    v.emplace_back(new Mdisperror(String("Club created"), 5, 0));
    v.emplace_back(new Anext(1, 77));
    v.emplace_back(new Aoffer(1234, String("PLAYER1")));
    v.emplace_back(new Amessage(String("PLAYER2"), String("ready when you are")));
    v.emplace_back(new Mbasefilter_dosearch(String("NICK"), String("DOOM"), String("*"),
                                            String("NOW"), String("1,10"), 0));
    v.emplace_back(new P2A(record, 200));
    v.emplace_back(new AloadFile(String("news.htm"), chunk, 1000));
    return v;
}

int64_t encodedBytes(const std::vector<std::unique_ptr<Message>>& v) {
    int64_t n = 0;
    for (const auto& m : v)
        n += 6 + Message::bodyLength(*m);
    return n;
}

void EncodeDecodeMix(benchmark::State& state) {
    auto messages = mix();
    ErrorList errors;
    Block b(8192, &errors);
    for (auto _ : state) {
        b.reset();
        for (const auto& m : messages) {
            m->writeHeader(b);
            Message::writeBody(b, *m);
        }
        while (!b.empty()) {
            Message* m = readMessage(b, &errors);
            Message::readBody(b, *m);
            benchmark::DoNotOptimize(m);
            delete m;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(messages.size()));
    state.SetBytesProcessed(state.iterations() * encodedBytes(messages));
}
BENCHMARK(EncodeDecodeMix);

void LoopbackRoundTrip(benchmark::State& state) {
    auto messages = mix();
    ErrorList errors;
    LoopbackRouter r("L", &errors);
    for (auto _ : state) {
        for (const auto& m : messages) {
            r.send(m.get());
            delete r.receive();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(messages.size()));
    state.SetBytesProcessed(state.iterations() * encodedBytes(messages));
}
BENCHMARK(LoopbackRoundTrip);

// Whatever is written comes back to be read.
class EchoStream : public ByteStream {
public:
    EchoStream() : ByteStream(nullptr) {}
    int32_t read(char* buffer, uint32_t n) override {
        uint32_t give = std::min<uint32_t>(n, static_cast<uint32_t>(bytes_.size() - pos_));
        std::memcpy(buffer, bytes_.data() + pos_, give);
        pos_ += give;
        if (pos_ == bytes_.size()) bytes_.clear(), pos_ = 0;
        return static_cast<int32_t>(give);
    }
    int32_t write(const char* buffer, int32_t n) override {
        bytes_.insert(bytes_.end(), buffer, buffer + n);
        return n;
    }
    int32_t available() override { return static_cast<int32_t>(bytes_.size() - pos_); }
    int32_t handle() override { return -1; }
    int32_t wait(int32_t) override { return 0; }

private:
    std::vector<char> bytes_;
    size_t pos_ = 0;
};

void StreamEnvelopeRoundTrip(benchmark::State& state) {
    auto messages = mix();
    ErrorList errors;
    EchoStream stream;
    StreamRouter r(&stream, "C", &errors, [](int16_t) { return true; });
    for (auto _ : state) {
        for (const auto& m : messages) {
            r.send(m.get());
            if (r.poll() > 0) delete r.receive();
        }
    }
    if (errors.lastCode() != 0) state.SkipWithError("router failed");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(messages.size()));
    state.SetBytesProcessed(state.iterations() *
                            (encodedBytes(messages) + 8 * static_cast<int64_t>(messages.size())));
}
BENCHMARK(StreamEnvelopeRoundTrip);

} // namespace

BENCHMARK_MAIN();
