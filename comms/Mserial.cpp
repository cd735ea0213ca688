/*
 * Supplies the functions of a module record that sit between the stream and the serial driver.
 * Received bytes pass from the driver's ring through ser_readq into rxq, where the read slots take
 * them; written bytes go straight to ser_write, with no queue here. The settings live in the
 * private record that ms_push attaches, so ms_config works only on a pushed module and has to come
 * before ms_open, which hands the settings to the driver.
 */
#include "comms/Mserial.h"

#include "comms/Clist.h"
#include "comms/ErrorOutput.h"
#include "comms/Pserial.h"
#include "platform/core/Clock.h"

#include <cstring>

namespace {

MserialPriv* priv(StreamModule* self) {
    return static_cast<MserialPriv*>(self->priv);
}

std::int32_t ms_push(StreamModule* self, StreamHead* stream) {
    MserialPriv* p = pushWithPriv<MserialPriv>(self, stream);
    p->rxq = qcreate(stream->pool);
    return 0;
}

std::int32_t ms_pop(StreamModule* self, StreamHead* stream) {
    if (MserialPriv* p = priv(self)) {
        // The queue pointer lives in the private record, so the queue is freed while that record
        // is still attached.
        qflush(p->rxq);
        qfree(p->rxq);
    }
    popWithPriv<MserialPriv>(self, stream);
    return 0;
}

std::int32_t ms_open(StreamModule* self) {
    MserialPriv* p = priv(self);
    std::int32_t r = openAbove(self, p->flags);
    if (r != 0) return r;
    qflush(p->rxq);
    // The INT number has to be set first, because ser_setport also calls the resident driver
    // through it. The loop then gives all four ports their defaults, so a configured irq or base
    // must follow it or it would be overwritten.
    ser_setpmint(p->cvec);
    for (int i = 0; i < 4; ++i)
        ser_setport(i, i, 0, 0);
    if (p->irq || p->base) ser_setport(p->port, p->port, p->irq, p->base);
    if (ser_init(p->port, p->speed, p->timeout) != 0) {
        // Reported here, so that the connection attempt fails at the start rather than as a
        // dead line later; the module is left closed so that it can be opened again.
        p->flags &= ~1;
        belowClose(self);
        return -1;
    }
    return 0;
}

std::int32_t ms_close(StreamModule* self) {
    MserialPriv* p = priv(self);
    if (!(p->flags & 1)) return -1;
    ser_stop(p->port);
    belowClose(self);
    p->flags &= ~1;
    qflush(p->rxq);
    return 0;
}

std::int32_t ms_read(StreamModule* self, void* buffer, std::int32_t n) {
    MserialPriv* p = priv(self);
    while (p->rxq->cc == 0) {
        if (!p->blocking) return 0;
        // A port that is not running gives -1 here, which ends the wait just as a dropped line
        // does; a blocking read would otherwise spin forever.
        if (ser_linedrop(p->port)) break;
        ser_readq(p->port, p->rxq);
    }
    std::uint8_t* dst = static_cast<std::uint8_t*>(buffer);
    std::int32_t taken = 0;
    while (taken < n) {
        ser_readq(p->port, p->rxq);
        std::int32_t k = qread(p->rxq, dst + taken, n - taken);
        if (k == 0) break;
        taken += k;
    }
    return taken;
}

std::int32_t ms_readq(StreamModule* self, CLIST* target) {
    MserialPriv* p = priv(self);
    ser_readq(p->port, p->rxq);
    return qmove(target, p->rxq);
}

std::int32_t ms_write(StreamModule* self, const void* bytes, std::int32_t n) {
    commsTrace(": send(%d bytes)\n", n);
    return ser_write(priv(self)->port, bytes, n);
}

std::int32_t ms_poll(StreamModule* self) {
    MserialPriv* p = priv(self);
    return ser_readq(p->port, p->rxq);
}

std::int32_t ms_nread(StreamModule* self) {
    MserialPriv* p = priv(self);
    ms_poll(self);
    // Queued bytes are reported ahead of a drop, so the caller can still fetch what arrived before
    // it; -1 appears only when the queue is empty.
    if (p->rxq->cc) return p->rxq->cc;
    return ser_linedrop(p->port) ? -1 : 0;
}

std::int32_t ms_eof(StreamModule* self) {
    return ser_linedrop(priv(self)->port);
}

std::int32_t ms_listen(StreamModule*, std::int32_t) {
    return 0;
}

// Gives 1 for queued bytes or a lost line, 0 on time-out and -1 when the idle hook stops it. A
// negative time waits without limit and without calling the hook, while zero still polls once.
// Started at clock 100 with 5 seconds, it times out at 105.
std::int32_t ms_wait(StreamModule* self, std::int32_t seconds) {
    MserialPriv* p = priv(self);
    if (seconds < 0) {
        for (;;) {
            ser_readq(p->port, p->rxq);
            if (p->rxq->cc || ser_linedrop(p->port)) return 1;
        }
    }
    std::int32_t start = platform::timeNow();
    for (;;) {
        if (p->idle && p->idle()) return -1;
        ser_readq(p->port, p->rxq);
        if (p->rxq->cc || ser_linedrop(p->port)) return 1;
        if (platform::timeNow() >= start + seconds) return 0;
    }
}

std::int32_t ms_block(StreamModule* self, std::int32_t on) {
    MserialPriv* p = priv(self);
    commsTrace("mserial block: %d\n", on);
    int r = ser_block(p->port, on);
    if (r < 0) return -1;
    // Keeps the mode ser_block settled on, which is bit 0 of the request, so 2 counts as off. A
    // failure leaves the earlier mode.
    p->blocking = r != 0;
    return p->blocking;
}

std::int32_t ms_txroom(StreamModule* self) {
    ms_poll(self);
    return ser_txspace(priv(self)->port);
}

MserialPriv* onStream(StreamHead* stream, StreamModule* module) {
    if (!moduleOnStream(stream, module)) return nullptr;
    return priv(module);
}

// The leading decimal integer of a text: optional sign, then digits; 0 when there are none.
int leadingInt(const char* text) {
    const char* s = text;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    long long value = 0;
    while (*s >= '0' && *s <= '9') {
        // Accumulation stops once the value passes 31 bits, so the product cannot overflow:
        // 99999999999 halts at 9999999999 and is then clamped to 2147483647.
        if (value < 0x80000000LL) value = value * 10 + (*s - '0');
        ++s;
    }
    if (negative) value = -value;
    if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
    if (value < -0x80000000LL) value = -0x80000000LL;
    return static_cast<int>(value);
}

} // namespace

StreamModule* ms_module() {
    StreamModule* m = newModuleRecord();
    m->push = ms_push;
    m->pop = ms_pop;
    m->open = ms_open;
    m->close = ms_close;
    m->read = ms_read;
    m->readq = ms_readq;
    m->write = ms_write;
    m->writev = belowWritev;
    m->poll = ms_poll;
    m->nread = ms_nread;
    m->eof = ms_eof;
    m->listen = ms_listen;
    m->connect = slotNothing;
    m->disconnect = slotNothing;
    m->prod = slotNothing;
    m->wait = ms_wait;
    m->reserved = slotNothing;
    m->block = ms_block;
    m->dgram = slotAnyMode;
    m->txroom = ms_txroom;
    return m;
}

// The last -cvec that has a value wins; without one the result is 0, which ser_init takes as no
// driver. The loop bound keeps argv[i + 1] inside the list.
int ms_cvec(int argc, const char* const* argv) {
    int cvec = 0;
    for (int i = 1; i < argc - 1; ++i)
        if (argv[i] && argv[i + 1] && std::strcmp(argv[i], "-cvec") == 0)
            cvec = leadingInt(argv[i + 1]);
    return cvec;
}

int ms_config(StreamHead* stream, StreamModule* module, int port, int irq, int base,
              std::int32_t speed, int timeout, IdleHook idle, int argc, const char* const* argv) {
    MserialPriv* p = onStream(stream, module);
    if (!p) return -1;
    p->port = port;
    p->irq = irq;
    p->base = base;
    p->speed = speed;
    p->timeout = timeout;
    p->idle = idle;
    p->cvec = ms_cvec(argc, argv);
    return 0;
}

// Leaves rxq and the open bit alone, so bytes queued earlier can still be read while the port is
// suspended.
int ms_suspend(StreamHead* stream, StreamModule* module) {
    MserialPriv* p = onStream(stream, module);
    if (!p) return 0;
    return ser_suspend(p->port);
}

int ms_resume(StreamHead* stream, StreamModule* module) {
    MserialPriv* p = onStream(stream, module);
    if (!p) return -1;
    return ser_resume(p->port, p->speed, p->timeout);
}

void ms_badop(const char* op) {
    clistPanic("bad `%s' function in module `%s'\n", op, "mserial");
}

std::int32_t ms_readall(StreamModule* module, void* bytes, std::int32_t n) {
    MserialPriv* p = priv(module);
    ms_poll(module);
    if (p->rxq->cc < n) return 0;
    return qread(p->rxq, bytes, n);
}
