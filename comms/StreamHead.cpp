#include "comms/StreamHead.h"

#include "comms/Clist.h"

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
    m->open = slotNothing;
    m->close = slotNothing;
    m->read = head_read;
    m->readq = head_readq;
    m->write = head_write;
    m->poll = slotNothing;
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
