/*
 * Dials and hangs up a modem from within a stream, passing ordinary reads and writes straight to
 * the module below. md_config stores the texts first; md_connect then sends the initialisation,
 * the number and the command in turn, using expect to wait for the answers, and md_disconnect
 * escapes to command mode to hang up. An unset text skips its step or its wait. The results of
 * expect, 0 matched, 1 timed out and -1 failed, steer the retries.
 */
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
    if (text) belowWrite(self, text, static_cast<std::int32_t>(std::strlen(text)));
}

void sayLine(StreamModule* self, const char* text) {
    say(self, text);
    say(self, "\r");
}

std::int32_t md_push(StreamModule* self, StreamHead* stream) {
    pushWithPriv<MdialPriv>(self, stream);
    return 0;
}

std::int32_t md_pop(StreamModule* self, StreamHead* stream) {
    popWithPriv<MdialPriv>(self, stream);
    return 0;
}

std::int32_t md_open(StreamModule* self) {
    return openAbove(self, priv(self)->flags);
}

std::int32_t md_close(StreamModule* self) {
    MdialPriv* p = priv(self);
    // Bit 0 is the open flag; a close without it returns -1 and leaves the module below alone.
    if (!(p->flags & 1)) return -1;
    belowClose(self);
    p->flags &= ~1;
    return 0;
}

std::int32_t md_connect(StreamModule* self) {
    MdialPriv* p = priv(self);
    if (belowConnect(self) < 0) return -1;

    if (set(p->init)) {
        int r = 1;
        // Only a time-out (1) repeats the command; r starts at 1 so that the first round runs, and
        // a 1 left after three rounds fails the connect.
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
            // Prefix and number go out as one command line, as only sayLine ends it with a
            // carriage return.
            say(self, p->prefix);
            sayLine(self, p->number);
            // With no prompt to wait for, the number is sent once and taken as dialled.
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
    // A Hayes-type modem takes +++ as its escape only with silence around it, hence the two pauses
    // and no carriage return.
    md_delay(GuardSeconds);
    say(self, "+++");
    md_delay(GuardSeconds);
    // A time-out and a failed line both give 1 here, and belowDisconnect is not reached.
    if (expect(self, "OK", GuardSeconds) != 0) return 1;
    sayLine(self, "ATH");
    if (expect(self, "OK", GuardSeconds) != 0) return 1;
    return belowDisconnect(self);
}

// Passed on; the answer as 0 or 1.
std::int32_t md_block(StreamModule* self, std::int32_t on) {
    std::int32_t r = belowBlock(self, on);
    if (r < 0) return -1;
    return r != 0 ? 1 : 0;
}

} // namespace

StreamModule* md_module() {
    StreamModule* m = newModuleRecord();
    m->push = md_push;
    m->pop = md_pop;
    m->open = md_open;
    m->close = md_close;
    m->read = belowRead;
    m->readq = belowReadq;
    m->write = belowWrite;
    m->writev = belowWritev;
    m->poll = belowPoll;
    m->nread = belowNread;
    m->eof = belowEof;
    m->listen = belowListen;
    m->connect = md_connect;
    m->disconnect = md_disconnect;
    m->prod = belowProd;
    m->wait = belowWait;
    m->reserved = slotNothing;
    m->block = md_block;
    m->dgram = slotAnyMode;
    m->txroom = belowTxroom;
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

// Matches text against the incoming bytes with one running index. For "OK", the bytes CR, LF, O, K
// leave matched at 0, 0, 1, 2, and the terminator at index 2 ends the search.
int expect(StreamModule* module, const char* text, std::int32_t seconds) {
    commsTrace("expect(%s)\n", text ? text : "");
    if (!set(text)) return 0;
    std::int32_t start = platform::timeNow();
    std::size_t matched = 0;
    for (;;) {
        // The limit covers the whole text, so unrelated bytes do not extend it.
        if (platform::timeNow() >= start + seconds) return 1;
        if (belowWait(module, 1) < 0) return -1;
        std::int32_t n = belowNread(module);
        if (n < 0) return -1;
        if (n == 0) continue;
        char c = 0;
        // Taken one at a time, so that bytes after the match stay below for the next reader.
        if (belowRead(module, &c, 1) != 1) return -1;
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
