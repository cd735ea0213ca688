/*
 * Times the byte queue alone, first copying bytes in and out, then passing a full queue through a
 * frame list. Each pass leaves the queue as it found it, so its length does not grow with the
 * number of iterations.
 */
#include "comms/Clist.h"
#include "comms/Flist.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

void QueueWriteRead(benchmark::State& state) {
    QPOOL* pool = qpool_create();
    CLIST* q = qcreate(pool);
    std::vector<char> in(static_cast<std::size_t>(state.range(0)), 'q'), out(in.size());
    for (auto _ : state) {
        qwrite(q, in.data(), static_cast<std::int32_t>(in.size()));
        benchmark::DoNotOptimize(qread(q, out.data(), static_cast<std::int32_t>(out.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    qfree(q);
    qpool_free(pool);
}
BENCHMARK(QueueWriteRead)->Arg(64)->Arg(1024)->Arg(4096);

// The path of every received frame: relink into a frame list and back out.
void FrameRelink(benchmark::State& state) {
    QPOOL* pool = qpool_create();
    FPOOL* frames = fpool_create(pool);
    FLIST* list = flist_create(frames);
    CLIST* q = qcreate(pool);
    std::vector<char> bytes(2048, 'f');
    qwrite(q, bytes.data(), 2048);
    for (auto _ : state) {
        fputq(list, q);
        fgetq(q, list);
    }
    state.SetBytesProcessed(state.iterations() * 2048);
    // The 2048 bytes are back in the queue after the last pass. Everything that draws on the pools
    // is freed before them.
    qflush(q);
    qfree(q);
    flist_free(list);
    fpool_free(frames);
    qpool_free(pool);
}
BENCHMARK(FrameRelink);

} // namespace
