#include "service/PageTraffic.h"

#include "framework/Messages.h"
#include "framework/Port.h"
#include "service/ApiState.h"
#include "service/Chunks.h"
#include "service/Requests.h"

#include <algorithm>
#include <cctype>
#include <ostream>

namespace {

// The length that travels beside the data, never more than came with it.
std::int32_t cutLength(std::int32_t length, const DataBlock& data) {
    return std::min(length, data.length());
}

} // namespace

bool isPlainFileName(const char* name) {
    if (!name || !*name || *name == '.') return false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
    }
    return true;
}

bool passPageTraffic(Message* m, Port* portC) {
    switch (m->kind()) {
    case UrequestChunk::Kind: {
        auto* u = static_cast<UrequestChunk*>(m);
        CrequestChunk c{u->url, u->chunk};
        if (portC) portC->send(&c);
        return true;
    }
    case UsubmitForm::Kind: {
        auto* u = static_cast<UsubmitForm*>(m);
        CsubmitForm c{u->action, u->data};
        if (portC) portC->send(&c);
        return true;
    }
    case PloadChunk::Kind: {
        auto* p = static_cast<PloadChunk*>(m);
        std::int32_t n = cutLength(p->length, p->data);
        if (n > 0)
            deliverChunk(p->chunk, p->data.data(), n);
        else
            deliverChunk(p->chunk, nullptr, 0);
        return true;
    }
    case PloadFile::Kind: {
        auto* p = static_cast<PloadFile*>(m);
        // The service names the file; only a plain name in the current
        // folder may be written, never a path.
        if (!isPlainFileName(p->name.text())) {
            traceLog << "dropped file with unsafe name '" << p->name.text() << "'" << std::endl;
            // Its end still ends the download, nameless, so no screen waits for it.
            if (cutLength(p->length, p->data) == 0) {
                AloadFile end{String(""), DataBlock(), 0};
                postOnA(end);
            }
            return true;
        }
        AloadFile a{p->name, p->data, std::max(0, cutLength(p->length, p->data))};
        postOnA(a);
        return true;
    }
    default:
        return false;
    }
}
