#include "comms/Mdial.h"

#include "comms/Clist.h"
#include "comms/ErrorOutput.h"
#include "platform/core/Clock.h"

#include <cstring>

namespace {

constexpr int Tries = 3;
constexpr std::int32_t OkSeconds = 3;
constexpr std::int32_t PromptSeconds = 25;
constexpr std::int32_t GuardSeconds = 2;

MdialPriv* priv(StreamModule* self) {
    return md_priv(self);
}

bool set(const char* text) {
    return text && *text;
}

// Writes below; what it returns is not looked at: a dead line shows in the next expect.
void say(StreamModule* self, const char* text) {
    StreamModule* b = self->below;
    if (text) b->write(b, text, static_cast<std::int32_t>(std::strlen(text)));
}

void sayLine(StreamModule* self, const char* text) {
    say(self, text);
    say(self, "\r");
}

std::int32_t md_push(StreamModule* self, StreamHead* stream) {
    MdialPriv* p = static_cast<MdialPriv*>(clistAlloc(sizeof(MdialPriv)));
    *p = MdialPriv{};
    self->priv = p;
    linkModule(self, stream);
    p->flags = 0;
    return 0;
}

std::int32_t md_pop(StreamModule* self, StreamHead* stream) {
    unlinkModule(self, stream);
    clistFree(self->priv);
    self->priv = nullptr;
    return 0;
}

std::int32_t md_open(StreamModule* self) {
    MdialPriv* p = priv(self);
    if (p->flags & 1) return -1;
    std::int32_t r = belowOpen(self);
    if (r != 0) return r;
    p->flags |= 1;
    self->handle1 = self->below->handle1;
    self->handle2 = self->below->handle2;
    return 0;
}

std::int32_t md_close(StreamModule* self) {
    MdialPriv* p = priv(self);
    if (!(p->flags & 1)) return -1;
    belowClose(self);
    p->flags &= ~1;
    return 0;
}

std::int32_t md_connect(StreamModule* self) {
    MdialPriv* p = priv(self);
    StreamModule* b = self->below;
    if (b->connect(b) < 0) return -1;

    if (set(p->init)) {
        int r = 1;
        for (int i = 0; i < Tries && r > 0; ++i) {
            sayLine(self, p->init);
            r = expect(self, "OK", OkSeconds);
            if (r < 0) return -1;
        }
        if (r > 0) return -1;
    }

    say(self, "at\r");
    expect(self, "OK", OkSeconds); // whatever comes: the dial shows whether the modem is there

    if (set(p->number)) {
        int r = 1;
        for (int i = 0; i < Tries && r > 0; ++i) {
            say(self, p->prefix);
            sayLine(self, p->number);
            if (!set(p->prompt)) {
                r = 0;
                break;
            }
            r = expect(self, p->prompt, PromptSeconds);
            if (r < 0) return -1;
        }
        if (r > 0) return -1;
    }

    if (!set(p->command)) return 0;
    for (int i = 0; i < Tries; ++i) {
        sayLine(self, p->command);
        if (!set(p->reply)) return 0;
        int r = expect(self, p->reply, PromptSeconds);
        if (r == 0) return 0;
        if (r < 0) return -1;
    }
    return -1;
}

std::int32_t md_disconnect(StreamModule* self) {
    if (!(priv(self)->flags & 1)) return -1;
    md_delay(GuardSeconds);
    say(self, "+++");
    md_delay(GuardSeconds);
    if (expect(self, "OK", GuardSeconds) != 0) return 1;
    sayLine(self, "ATH");
    if (expect(self, "OK", GuardSeconds) != 0) return 1;
    StreamModule* b = self->below;
    return b->disconnect(b);
}

std::int32_t md_read(StreamModule* self, void* buffer, std::int32_t n) {
    return self->below->read(self->below, buffer, n);
}
std::int32_t md_readq(StreamModule* self, CLIST* target) {
    return self->below->readq(self->below, target);
}
std::int32_t md_write(StreamModule* self, const void* bytes, std::int32_t n) {
    return self->below->write(self->below, bytes, n);
}
std::int32_t md_writev(StreamModule* self, const IoPiece* pieces, std::int32_t count) {
    return belowWritev(self, pieces, count);
}
std::int32_t md_poll(StreamModule* self) {
    return self->below->poll(self->below);
}
std::int32_t md_nread(StreamModule* self) {
    return self->below->nread(self->below);
}
std::int32_t md_eof(StreamModule* self) {
    return self->below->eof(self->below);
}
std::int32_t md_txroom(StreamModule* self) {
    return self->below->txroom(self->below);
}
std::int32_t md_listen(StreamModule* self, std::int32_t arg) {
    return self->below->listen(self->below, arg);
}
std::int32_t md_prod(StreamModule* self) {
    return self->below->prod(self->below);
}
std::int32_t md_wait(StreamModule* self, std::int32_t seconds) {
    return self->below->wait(self->below, seconds);
}
std::int32_t md_block(StreamModule* self, std::int32_t on) {
    std::int32_t r = self->below->block(self->below, on);
    if (r < 0) return -1;
    return r != 0 ? 1 : 0;
}
std::int32_t md_dgram(StreamModule*, std::int32_t on) {
    return on ? 1 : 0;
}
std::int32_t md_reserved(StreamModule*) {
    return 0;
}

} // namespace

StreamModule* md_module() {
    StreamModule* m = newModuleRecord();
    m->push = md_push;
    m->pop = md_pop;
    m->open = md_open;
    m->close = md_close;
    m->read = md_read;
    m->readq = md_readq;
    m->write = md_write;
    m->writev = md_writev;
    m->poll = md_poll;
    m->nread = md_nread;
    m->eof = md_eof;
    m->listen = md_listen;
    m->connect = md_connect;
    m->disconnect = md_disconnect;
    m->prod = md_prod;
    m->wait = md_wait;
    m->reserved = md_reserved;
    m->block = md_block;
    m->dgram = md_dgram;
    m->txroom = md_txroom;
    return m;
}

int md_config(StreamHead* stream, StreamModule* module, const char* init, const char* number,
              const char* prefix, const char* prompt, const char* command, const char* reply) {
    if (!moduleOnStream(stream, module)) return -1;
    MdialPriv* p = priv(module);
    p->init = init;
    p->number = number;
    p->prefix = prefix;
    p->prompt = prompt;
    p->command = command;
    p->reply = reply;
    return 0;
}

int expect(StreamModule* module, const char* text, std::int32_t seconds) {
    commsTrace("expect(%s)\n", text ? text : "");
    if (!set(text)) return 0;
    StreamModule* b = module->below;
    std::int32_t start = platform::timeNow();
    std::size_t matched = 0;
    for (;;) {
        if (platform::timeNow() >= start + seconds) return 1;
        if (b->wait(b, 1) < 0) return -1;
        std::int32_t n = b->nread(b);
        if (n < 0) return -1;
        if (n == 0) continue;
        char c = 0;
        if (b->read(b, &c, 1) != 1) return -1;
        if (c == text[matched]) {
            if (text[++matched] == '\0') {
                commsTrace("expect: matched '%s'\n", text);
                return 0;
            }
        } else {
            // The byte that broke the match is not tried against the first character again.
            commsTrace("expect: but found a '%c' when expecting a '%c'\n", c, text[matched]);
            matched = 0;
        }
    }
}

void md_delay(std::int32_t seconds) {
    std::int32_t until = platform::timeNow() + seconds;
    while (platform::timeNow() < until) {
    }
}
