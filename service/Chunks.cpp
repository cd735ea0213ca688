#include "service/Chunks.h"

#include "framework/Block.h"
#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "service/ApiState.h"
#include "service/Requests.h"

#include <cstring>
#include <new>

namespace {

struct ChunkNode {
    ChunkNode* next;
    char* url;
    std::int32_t chunk;
};

ChunkNode* registry = nullptr;
ChunkHandler chunkHandler = nullptr;

// Whether a body of `bytes` fits one envelope on the connection (8 bytes of
// envelope and 6 of header around it) and router "U" beside what it holds.
bool fitsOneMessage(std::size_t bytes) {
    constexpr std::size_t maxBody = std::size_t(Block::RouterCapacity) - 8 - 6;
    if (bytes > maxBody) return false;
    if (!routerU) return true;
    std::int32_t room = routerU->queue().capacity() - routerU->queue().unread();
    return std::int32_t(bytes) + 6 <= room;
}

} // namespace

void registerChunk(const char* url, std::int32_t chunk) {
    if (!url) return;
    for (ChunkNode* n = registry; n; n = n->next)
        if (std::strcmp(n->url, url) == 0) return;
    auto* node = new (std::nothrow) ChunkNode;
    std::size_t len = std::strlen(url);
    char* copy = new (std::nothrow) char[len + 1];
    if (!node || !copy) {
        delete node;
        delete[] copy;
        return;
    }
    std::memcpy(copy, url, len + 1);
    *node = ChunkNode{registry, copy, chunk};
    registry = node;
}

std::int32_t findChunk(const char* url) {
    if (!url) return -1;
    for (ChunkNode* n = registry; n; n = n->next)
        if (std::strcmp(n->url, url) == 0) return n->chunk;
    return -1;
}

int setChunkHandler(ChunkHandler handler) {
    chunkHandler = handler;
    return 0;
}

int deliverChunk(std::int32_t chunk, const std::uint8_t* data, std::int32_t length) {
    if (!chunkHandler) return -1;
    chunkHandler(chunk, data, length);
    return 0;
}

int pxRequestChunk(const char* url, std::int32_t chunk) {
    if (!apiState.has(ApiConnected)) return -1;
    if (!url) url = "";
    // A URL from a page can be any length; one that does not fit would stop
    // the API's routers for good.
    if (!fitsOneMessage(2 + std::strlen(url) + 4)) {
        apiErrorText = apiUrlTooLong;
        return -1;
    }
    UrequestChunk m{String(url), chunk};
    postOnU(m);
    return 0;
}

int pxSubmitForm(const char* action, const char* data) {
    if (!apiState.has(ApiConnected)) return -1;
    if (!action) action = "";
    if (!data) data = "";
    if (!fitsOneMessage(2 + std::strlen(action) + 2 + std::strlen(data))) {
        apiErrorText = apiFormTooLong;
        return -1;
    }
    AsubmitForm announce;
    postOnA(announce);
    UsubmitForm m{String(action), String(data)};
    postOnU(m);
    return 0;
}
