#include "comms/Kq417dl.h"

#include "comms/Clist.h"
#include "comms/ErrorOutput.h"
#include "comms/Flist.h"
#include "platform/core/Clock.h"

#include <algorithm>
#include <cstdio>

namespace {

// Received payloads in blocks of the stream's pool: the payload being collected in
// `building`, whole frames in `received`. Bytes are staged a block at a time, so that the
// queue is walked once a block rather than once a byte.
//
// The pool also takes what the serial line receives, and bytes that find no room there are
// lost. A payload that would take the last few blocks counts as too big and gives its blocks
// back at once: left to fill the pool, it would starve the line of room for the very bytes
// that end it, and the link would hang.
class PoolFrameStore final : public LinkFrameStore {
public:
    PoolFrameStore(CLIST* building, FLIST* received) : building_(building), received_(received) {}

    void clear() override {
        staged_ = 0;
        qflush(building_);
    }
    bool put(std::uint8_t byte) override {
        staging_[staged_++] = byte;
        return staged_ < CBLOCK_DATA || flush();
    }
    bool commit() override {
        if (!flush()) return false;
        return fputq(received_, building_) == 0;
    }

private:
    static constexpr int reserve = 8; // blocks kept for the line

    bool flush() {
        std::int32_t n = staged_;
        staged_ = 0;
        if (n == 0) return true;
        if (qpool_count(building_->pool) > reserve && qwrite(building_, staging_, n) == n)
            return true;
        qflush(building_);
        return false;
    }

    CLIST* building_;
    FLIST* received_;
    std::uint8_t staging_[CBLOCK_DATA] = {};
    std::int32_t staged_ = 0;
};

// Frame bytes the link lets wait below it: a couple of FIFO loads keep the UART busy between
// two turns of the pump, and no more is sent in vain after a NAK.
constexpr std::int32_t kSendAhead = 32;

// The module below as the link's line. Its backlog is what its transmit ring holds: the most
// room it ever had (the ring empty, as at open) less the room it has now.
class BelowLine final : public LinkLine {
public:
    BelowLine(StreamModule* self, std::int32_t& mostRoom) : self_(self), mostRoom_(mostRoom) {}
    std::int32_t room() override { return seen(belowTxroom(self_)); }
    std::int32_t write(const std::uint8_t* bytes, std::int32_t n) override {
        return belowWrite(self_, bytes, n);
    }
    std::int32_t backlog() override {
        std::int32_t r = seen(belowTxroom(self_));
        return r < 0 ? 0 : mostRoom_ - r;
    }

private:
    std::int32_t seen(std::int32_t room) {
        mostRoom_ = std::max(mostRoom_, room);
        return room;
    }

    StreamModule* self_;
    std::int32_t& mostRoom_;
};

struct DlPriv {
    explicit DlPriv(QPOOL* pool)
        : input(qcreate(pool)), building(qcreate(pool)), frames(fpool_create(pool)),
          received(flist_create(frames)), store(building, received), core(store) {}
    ~DlPriv() {
        qflush(input);
        qfree(input);
        qflush(building);
        qfree(building);
        flist_flush(received);
        flist_free(received);
        fpool_free(frames);
    }

    std::int32_t flags = 0;    // bit 0 open
    std::int32_t mostRoom = 0; // of the line below, since open
    CLIST* input;              // raw bytes taken from below
    CLIST* building;
    FPOOL* frames;
    FLIST* received;
    PoolFrameStore store;
    DataLinkCore core;
};

DlPriv* priv(StreamModule* self) {
    return static_cast<DlPriv*>(self->priv);
}

void traceToErrorOutput(void*, const char* format, va_list args) {
    std::vfprintf(errorOutput(), format, args);
}

// Poll below, take what it has received, run the receiver over it, the timer, the transmitter.
std::int32_t pump(StreamModule* self) {
    DlPriv* p = priv(self);
    belowPoll(self);
    belowReadq(self, p->input);
    BelowLine line(self, p->mostRoom);
    std::int32_t now = platform::timeNow();
    std::uint8_t chunk[CBLOCK_DATA];
    std::int32_t k;
    while ((k = qread(p->input, chunk, sizeof chunk)) > 0)
        p->core.receive(chunk, static_cast<std::size_t>(k), line, now);
    p->core.timer(now);
    return p->core.transmit(line, now);
}

// The transmitter alone: what waits for room goes out, nothing is taken from below.
std::int32_t transmitBelow(StreamModule* self) {
    DlPriv* p = priv(self);
    BelowLine line(self, p->mostRoom);
    return p->core.transmit(line, platform::timeNow());
}

// Waits below for up to `seconds` as the module below does (1: bytes arrived or the line
// dropped, -1: the idle hook asked to stop). While frame bytes or replies wait for room, the
// wait goes in single turns with the transmitter between them, so that they keep going out.
std::int32_t waitBelow(StreamModule* self, std::int32_t seconds) {
    DlPriv* p = priv(self);
    std::int32_t start = platform::timeNow();
    for (;;) {
        std::int32_t left = start + seconds - platform::timeNow();
        if (!p->core.sending()) return belowWait(self, seconds < 0 ? seconds : std::max(left, 0));
        std::int32_t r = belowWait(self, 0);
        if (r != 0) return r;
        // A failed transmitter is for the caller's next pump to find.
        if (transmitBelow(self) < 0) return 1;
        if (seconds >= 0 && left <= 0) return 0;
    }
}

std::int32_t dl_push(StreamModule* self, StreamHead* stream) {
    DataLinkCore& core = pushWithPriv<DlPriv>(self, stream, stream->pool)->core;
    core.setTrace(&traceToErrorOutput, nullptr);
    core.setSendAhead(kSendAhead);
    return 0;
}

std::int32_t dl_pop(StreamModule* self, StreamHead* stream) {
    popWithPriv<DlPriv>(self, stream);
    return 0;
}

void emptyQueues(DlPriv* p) {
    qflush(p->input);
    p->store.clear();
    flist_flush(p->received);
}

std::int32_t dl_open(StreamModule* self) {
    DlPriv* p = priv(self);
    std::int32_t r = openAbove(self, p->flags);
    if (r != 0) return r;
    emptyQueues(p);
    p->core.open();
    p->mostRoom = 0;
    return 0;
}

std::int32_t dl_close(StreamModule* self) {
    DlPriv* p = priv(self);
    p->core.close(); // traces the counters, frees the frames
    belowClose(self);
    p->flags &= ~1;
    emptyQueues(p);
    return 0;
}

std::int32_t dl_nread(StreamModule* self) {
    DlPriv* p = priv(self);
    pump(self);
    if (p->received->total > 0) return p->received->total;
    if (p->core.dead()) return -1;
    if (belowNread(self) < 0) return -1;
    return 0;
}

std::int32_t dl_read(StreamModule* self, void* buffer, std::int32_t n) {
    DlPriv* p = priv(self);
    if (n <= 0) return 0;
    for (;;) {
        if (pump(self) < 0) return -1;
        std::int32_t k = flist_read(p->received, buffer, n);
        if (k > 0) return k;
        std::int32_t m = dl_nread(self);
        if (m == 0 && !p->core.blocking()) return 0;
        if (m < 0) return 0; // dead, or the line dropped
        if (m > 0) continue;
        std::int32_t w = belowEof(self) ? 1 : waitBelow(self, 4);
        if (w < 0) return -1; // the idle hook asked to stop
    }
}

std::int32_t dl_readq(StreamModule* self, CLIST* target) {
    return fgetq(target, priv(self)->received) < 0 ? -1 : 0;
}

std::int32_t dl_writev(StreamModule* self, const IoPiece* pieces, std::int32_t count) {
    DlPriv* p = priv(self);
    DataLinkCore& core = p->core;
    std::int64_t total = 0;
    for (std::int32_t i = 0; pieces && i < count; ++i)
        total += pieces[i].length;
    commsTrace("dl: writev(%d bytes) r->seq=%d r->block=%d r->dgram=%d\n", static_cast<int>(total),
               core.sendSequence(), core.blocking() ? 1 : 0, core.datagram() ? 1 : 0);
    if (core.dead()) return -1;
    if (!core.mayQueue()) {
        if (!core.blocking()) return 0;
        for (;;) {
            // A dead link gives no credit back: without this the writer would wait for ever.
            if (core.dead()) return -1;
            if (belowEof(self)) return -1;
            if (pump(self) < 0) return -1;
            if (core.mayQueue()) break;
            if (core.dead()) return -1;
            std::int32_t w = belowEof(self) ? 1 : waitBelow(self, 4);
            if (w < 0) return -1;
        }
    }
    std::int32_t r = core.queue(pieces, count);
    if (r < 0) return -1;
    if (pump(self) < 0) return -1;
    return r;
}

std::int32_t dl_write(StreamModule* self, const void* bytes, std::int32_t n) {
    IoPiece piece{bytes, n};
    return dl_writev(self, &piece, 1);
}

std::int32_t dl_poll(StreamModule* self) {
    return pump(self);
}

std::int32_t dl_wait(StreamModule* self, std::int32_t seconds) {
    if (belowEof(self)) return 1;
    return waitBelow(self, seconds);
}

std::int32_t dl_txroom(StreamModule* self) {
    DlPriv* p = priv(self);
    pump(self);
    if (p->core.dead()) return -1;
    return p->core.credit() > 0 ? 1 : 0;
}

std::int32_t dl_block(StreamModule* self, std::int32_t on) {
    std::int32_t r = belowBlock(self, on);
    if (r < 0) return -1;
    priv(self)->core.setBlocking(r != 0);
    return r != 0 ? 1 : 0;
}

std::int32_t dl_dgram(StreamModule* self, std::int32_t on) {
    priv(self)->core.setDatagram(on != 0);
    return on ? 1 : 0;
}

DlPriv* onStream(StreamHead* stream, StreamModule* module) {
    if (!moduleOnStream(stream, module)) return nullptr;
    return priv(module);
}

} // namespace

StreamModule* dl_module() {
    StreamModule* m = newModuleRecord();
    m->push = dl_push;
    m->pop = dl_pop;
    m->open = dl_open;
    m->close = dl_close;
    m->read = dl_read;
    m->readq = dl_readq;
    m->write = dl_write;
    m->writev = dl_writev;
    m->poll = dl_poll;
    m->nread = dl_nread;
    m->eof = belowEof;
    m->listen = belowListen;
    m->connect = belowConnect;
    m->disconnect = belowDisconnect;
    m->prod = belowProd;
    m->wait = dl_wait;
    m->reserved = slotNothing;
    m->block = dl_block;
    m->dgram = dl_dgram;
    m->txroom = dl_txroom;
    return m;
}

int dl_reset(StreamHead* stream, StreamModule* module) {
    DlPriv* p = onStream(stream, module);
    if (!p) return -1;
    p->core.resetSequence();
    return 0;
}

int dl_drain(StreamHead* stream, StreamModule* module) {
    DlPriv* p = onStream(stream, module);
    if (!p) return -1;
    std::int32_t start = platform::timeNow();
    while (!p->core.drained()) {
        if (platform::timeNow() - start > DL_DRAIN_SECONDS) return -1;
        waitBelow(module, 1);
        if (belowEof(module)) return -1;
        if (pump(module) < 0) return -1;
        // Nothing will ever be acknowledged again.
        if (p->core.dead()) return -1;
    }
    return 0;
}

int dl_attached(StreamHead* stream, StreamModule* module) {
    return moduleOnStream(stream, module) ? 0 : -1;
}

DataLinkCore* dl_core(StreamModule* module) {
    DlPriv* p = priv(module);
    return p ? &p->core : nullptr;
}

FLIST* dl_received(StreamModule* module) {
    DlPriv* p = priv(module);
    return p ? p->received : nullptr;
}
