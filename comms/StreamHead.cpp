#include "comms/StreamHead.h"

#include "comms/Clist.h"

StreamModule* newModuleRecord() {
    StreamModule* m = static_cast<StreamModule*>(clistAlloc(sizeof(StreamModule)));
    *m = StreamModule{};
    m->magic = STREAM_MODULE_MAGIC;
    m->handle1 = -1;
    m->handle2 = -1;
    return m;
}

void linkModule(StreamModule* module, StreamHead* stream) {
    module->stream = stream;
    module->below = stream->top;
    stream->top = module;
}

void unlinkModule(StreamModule* module, StreamHead* stream) {
    stream->top = module->below;
    module->stream = nullptr;
    module->below = nullptr;
}

bool moduleOnStream(const StreamHead* stream, const StreamModule* module) {
    if (!stream || !module) return false;
    for (const StreamModule* m = stream->top; m; m = m->below)
        if (m == module) return true;
    return false;
}

void badStreamOp(const char* slot) {
    clistPanic("bad `%s' function in stream\n", slot);
}

std::int32_t belowOpen(StreamModule* self) {
    StreamModule* b = self->below;
    if (!b || !b->open) {
        badStreamOp("open");
        return -1;
    }
    return b->open(b);
}

std::int32_t belowClose(StreamModule* self) {
    StreamModule* b = self->below;
    if (!b || !b->close) {
        badStreamOp("close");
        return -1;
    }
    return b->close(b);
}

std::int32_t belowWritev(StreamModule* self, const IoPiece* pieces, std::int32_t count) {
    StreamModule* b = self->below;
    if (!b || !b->writev) {
        badStreamOp("writev");
        return -1;
    }
    return b->writev(b, pieces, count);
}

namespace {

std::int32_t head_push(StreamModule* self, StreamHead* stream) {
    if (stream->top) badStreamOp("push");
    self->priv = clistAlloc(1);
    stream->pool = qpool_create();
    linkModule(self, stream);
    return 0;
}

std::int32_t head_pop(StreamModule* self, StreamHead* stream) {
    unlinkModule(self, stream);
    qpool_free(stream->pool);
    stream->pool = nullptr;
    clistFree(self->priv);
    self->priv = nullptr;
    return 0;
}

std::int32_t head_open(StreamModule*) {
    return 0;
}
std::int32_t head_close(StreamModule*) {
    return 0;
}
std::int32_t head_poll(StreamModule*) {
    return 0;
}

std::int32_t head_read(StreamModule*, void*, std::int32_t) {
    badStreamOp("read");
    return -1;
}
std::int32_t head_readq(StreamModule*, CLIST*) {
    badStreamOp("readq");
    return -1;
}
std::int32_t head_write(StreamModule*, const void*, std::int32_t) {
    badStreamOp("write");
    return -1;
}
std::int32_t head_listen(StreamModule*, std::int32_t) {
    badStreamOp("listen");
    return -1;
}
std::int32_t head_connect(StreamModule*) {
    badStreamOp("connect");
    return -1;
}
std::int32_t head_prod(StreamModule*) {
    badStreamOp("prod");
    return -1;
}
std::int32_t head_wait(StreamModule*, std::int32_t) {
    badStreamOp("wait");
    return -1;
}
std::int32_t head_nread(StreamModule*) {
    badStreamOp("nread");
    return 0;
}
std::int32_t head_eof(StreamModule*) {
    badStreamOp("eof");
    return 0;
}

} // namespace

StreamModule* headModule() {
    StreamModule* m = newModuleRecord();
    m->push = head_push;
    m->pop = head_pop;
    m->open = head_open;
    m->close = head_close;
    m->read = head_read;
    m->readq = head_readq;
    m->write = head_write;
    m->poll = head_poll;
    m->nread = head_nread;
    m->eof = head_eof;
    m->listen = head_listen;
    m->connect = head_connect;
    m->prod = head_prod;
    m->wait = head_wait;
    // writev, disconnect, reserved, block, dgram and txroom: the head module has none.
    return m;
}

StreamHead* newStreamHead() {
    StreamHead* stream = static_cast<StreamHead*>(clistAlloc(sizeof(StreamHead)));
    stream->top = nullptr;
    stream->pool = nullptr;
    StreamModule* head = headModule();
    head->push(head, stream);
    return stream;
}

void deleteStreamHead(StreamHead* stream) {
    if (!stream) return;
    // Normally only the head module is left. Modules still pushed above it (a start that failed
    // half way) are popped too, so their private data and the pool go back; their records
    // belong to their holders and are not freed here.
    while (StreamModule* top = stream->top) {
        bool head = top->below == nullptr;
        top->pop(top, stream);
        if (head) clistFree(top);
    }
    clistFree(stream);
}
