#pragma once
// A stream: a stack of modules on a head module, which every stream gets when it is made and
// which owns the stream's CLIST pool.

#include "comms/StreamModule.h"

struct QPOOL;

struct StreamHead {
    StreamModule* top; // null while the stream is empty
    QPOOL* pool;
};

StreamHead* newStreamHead();
void deleteStreamHead(StreamHead* stream);
StreamModule* headModule();
