// Bytes through the whole serial path: stream, serial module, UART driver and its interrupt
// handler, the UART model and a memory line; once unpaced (cost of the emulation) and once held
// to 38400 bit/s (what a real line would allow).

#include "comms/ErrorOutput.h"
#include "comms/Pserial.h"
#include "comms/SerialModule.h"
#include "comms/StreamHandle.h"
#include "platform/pc/Machine.h"
#include "platform/serial/MemoryLine.h"
#include "platform/serial/PacedLine.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// One open serial stream over a memory line, kept for a whole benchmark so that opening it is not
// timed. It resets the global machine when made and when destroyed, so only one may exist at a
// time.
class Rig {
public:
    explicit Rig(bool paced) {
        quiet_ = std::fopen("/dev/null", "w");
        setErrorOutput(quiet_);
        platform::resetMachine();
        pserial_reset();
        auto memory = std::make_unique<platform::MemoryLine>();
        // Ownership moves to the attached line below. This plain pointer stays for feeding and
        // inspecting the far end.
        line = memory.get();
        if (paced)
            platform::attachLine(0, std::make_shared<platform::PacedLine>(std::move(memory)));
        else
            platform::attachLine(0, std::shared_ptr<platform::MemoryLine>(std::move(memory)));
        stream.push(serial);
        static const char* args[] = {"bench", "-cvec", "96"};
        serial.configure(0, 0, 0, 38400, 10, nullptr, 3, args);
        stream.open();
    }
    ~Rig() {
        stream.close();
        stream.pop();
        platform::resetMachine();
        // The error output is turned away before its file is closed, or it would be left pointing
        // at a closed file.
        setErrorOutput(nullptr);
        std::fclose(quiet_);
    }
    // Until `n` bytes have come back out of the stream.
    void receive(std::size_t n) {
        char buf[1024];
        std::size_t got = 0;
        // A read that gives nothing or fails adds 0 and the loop tries again, so the caller must
        // already have fed n bytes.
        while (got < n) {
            stream.wait(0);
            std::int32_t k = stream.read(buf, sizeof buf);
            got += static_cast<std::size_t>(k > 0 ? k : 0);
        }
    }

    platform::MemoryLine* line;
    StreamHandle stream;
    SerialModule serial;

private:
    FILE* quiet_;
};

void SerialSend(benchmark::State& state) {
    Rig rig(state.range(1) != 0);
    std::string data(static_cast<std::size_t>(state.range(0)), 's');
    for (auto _ : state) {
        // The write can return before the bytes are out, so the machine is ticked until the far
        // end has them all and the time covers the whole path.
        rig.stream.write(data.data(), static_cast<std::int32_t>(data.size()));
        while (rig.line->sent().size() < data.size())
            platform::machineTick();
        // Empties the far end's record, or the next pass would find enough bytes there and stop at
        // once.
        rig.line->takeSent();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The second argument turns pacing on. At 38400 bit/s and ten bits a byte, 384 bytes take 100 ms,
// so five passes last about half a second.
BENCHMARK(SerialSend)
    ->Args({4096, 0})
    ->Args({384, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void SerialReceive(benchmark::State& state) {
    Rig rig(state.range(1) != 0);
    std::string data(static_cast<std::size_t>(state.range(0)), 'r');
    for (auto _ : state) {
        rig.line->feed(data);
        rig.receive(data.size());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SerialReceive)
    ->Args({4096, 0})
    ->Args({384, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
