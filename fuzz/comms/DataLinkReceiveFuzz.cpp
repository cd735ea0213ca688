// Line bytes from the peer into the data link: the client's stream module (received payloads in
// the stream's pool, which it shares with a stand-in for the serial line) or the buffered end a
// server drives, while the link also sends, reads and lets its timer run.
//
// Input: byte 0 picks the end and the chunk size, byte 1 how often the reader and the writer
// act; the rest arrives from the line.

#include "comms/BufferedDataLink.h"
#include "comms/Clist.h"
#include "comms/ErrorOutput.h"
#include "comms/Flist.h"
#include "comms/Kq417dl.h"
#include "comms/LinkModule.h"
#include "comms/StreamHandle.h"
#include "platform/core/Clock.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::int32_t fakeNow = 1000;

// The line under the link: hands out the input a chunk at a time and takes every write.
struct FuzzLine {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    std::size_t chunk = 1;
};
FuzzLine line;

std::int32_t lineReadq(StreamModule*, CLIST* target) {
    std::size_t n = line.size - line.at < line.chunk ? line.size - line.at : line.chunk;
    std::int32_t stored = qwrite(target, line.data + line.at, static_cast<std::int32_t>(n));
    line.at += n; // what the pool cannot take is lost, as on the serial line
    return stored < static_cast<std::int32_t>(n) ? -1 : 0;
}
std::int32_t lineWrite(StreamModule*, const void*, std::int32_t n) {
    return n;
}
std::int32_t lineNread(StreamModule*) {
    return line.at < line.size ? 1 : 0;
}
std::int32_t lineWait(StreamModule*, std::int32_t) {
    ++fakeNow;
    return line.at < line.size ? 1 : 0;
}
std::int32_t lineTxroom(StreamModule*) {
    return 4096;
}

StreamModule* lineModule() {
    StreamModule* m = newModuleRecord();
    m->push = pushLinkOnly;
    m->pop = popLinkOnly;
    m->open = slotNothing;
    m->close = slotNothing;
    m->readq = lineReadq;
    m->write = lineWrite;
    m->poll = slotNothing;
    m->nread = lineNread;
    m->eof = slotNothing;
    m->wait = lineWait;
    m->block = slotAnyMode;
    m->txroom = lineTxroom;
    return m;
}

void throughTheModule(std::uint8_t every) {
    StreamHandle stream;
    StreamModule* below = lineModule();
    stream.push(below);
    LinkModule link;
    stream.push(link);
    stream.open();
    StreamModule* top = link.module();
    top->block(top, 0); // never wait for credit
    char buf[512];
    CLIST* q = qcreate(stream.head()->pool);
    for (int turn = 0; line.at < line.size || turn < 40; ++turn) {
        stream.poll();
        if (turn % (every % 7 + 1) == 0) stream.read(buf, 1 + (turn * 37) % sizeof buf);
        if (turn % (every % 5 + 2) == 0) {
            top->readq(top, q);
            qflush(q);
        }
        if (turn % (every % 11 + 1) == 0) stream.write("\x10payload\x10", 9);
        if (turn % 13 == 0) stream.dgram((turn / 13) & 1);
        if (turn % 3 == 0) ++fakeNow;
        if (turn > 100000) break;
    }
    link.drain();
    qfree(q);
    stream.close();
    stream.pop();
    stream.pop();
    clistFree(below);
}

void throughTheBufferedEnd(std::uint8_t every) {
    BufferedDataLink::Limits limits;
    limits.maxPayload = 300 + every;
    limits.maxFrames = 1 + every % 8;
    limits.maxOutput = 64 + every;
    BufferedDataLink link(limits);
    std::string payload;
    int turn = 0;
    while (line.at < line.size) {
        std::size_t n = line.size - line.at < line.chunk ? line.size - line.at : line.chunk;
        link.feed(line.data + line.at, n, fakeNow);
        line.at += n;
        if (turn % (every % 5 + 1) == 0) link.receive(payload);
        if (turn % (every % 7 + 1) == 0) link.send("reply", 5, fakeNow);
        if (turn % 2 == 0) link.consumeOutput(37);
        if (turn % 4 == 0) ++fakeNow;
        ++turn;
    }
    link.close();
}

FILE* quiet() {
    static FILE* f = std::fopen("/dev/null", "w");
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    setErrorOutput(quiet());
    platform::setClockSource([] { return fakeNow; });
    line = FuzzLine{data + 2, size - 2, 0, static_cast<std::size_t>(1 + (data[0] >> 1) % 64)};
    if (data[0] & 1)
        throughTheModule(data[1]);
    else
        throughTheBufferedEnd(data[1]);
    return 0;
}
