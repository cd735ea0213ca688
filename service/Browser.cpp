/*
 * Runs the client side of list reading: requests go out to the service, replies come in through
 * dispatchFileReply, and results reach the screen as messages on "A". A list stays in fidTable
 * from apiFileOpen until its close reply or releaseBrowsers, and its flags decide what may happen
 * next. A read is answered later: next marks a delivery or sends a request, received turns a
 * waiting read into a pending delivery, and pollBrowsers hands it out. When a list runs dry,
 * received sends the close request itself.
 */
#include "service/Browser.h"

#include "framework/Messages.h"
#include "service/ApiState.h"
#include "service/NbMessage.h"
#include "service/Requests.h"

#include <cstdio>
#include <cstring>

FidSlot fidTable[kBrowserFids + 1];

const ObjectPathEntry objectPathTable[kBrowserTypes] = {
#define PX_BROWSER(type, Class, path, record, Codec) {type, path},
#include "service/Browsers.def"
#undef PX_BROWSER
};

// The slot size comes from the record table's row for the codec; received advances the read offset
// by it for each record.
#define PX_BROWSER(type, Class, path, record, Codec)                                               \
    Class::Class() : RecordBrowser(type, recordTable[Table##Codec].slotSize) {}
#include "service/Browsers.def"
#undef PX_BROWSER

namespace {

Browser* newBrowser(int type) {
    switch (type) {
#define PX_BROWSER(t, Class, path, record, Codec)                                                  \
    case t:                                                                                        \
        return new Class;
#include "service/Browsers.def"
#undef PX_BROWSER
    default:
        return nullptr;
    }
}

void sendOpenRequest(const char* path, int fid, const char* filter) {
    NbMessage m = newRequest(Popen);
    m.u.open.fid = fid;
    copyText(m.u.open.name, path);
    copyText(m.u.open.filter, filter);
    sendRequest(m);
}

void sendReadRequest(int fid, std::uint32_t offset) {
    NbMessage m = newRequest(Pread);
    m.u.io.fid = fid;
    m.u.io.count = kNbMaxBody;
    m.u.io.offset = std::int32_t(offset);
    sendRequest(m);
}

void sendCloseRequest(int fid) {
    NbMessage m = newRequest(Pclose);
    m.u.fid = fid;
    sendRequest(m);
}

bool validFid(int fid) {
    // 20 is refused although the table has that slot: it holds a StreamHead, which must not be
    // read as a Browser.
    return fid >= 0 && fid < kBrowserFids;
}

Browser* browserOf(int fid) {
    return validFid(fid) ? fidTable[fid].browser : nullptr;
}

// The checks that a read and a close share.
Browser* usableBrowser(int fid) {
    if (!validFid(fid)) {
        apiErrorText = apiFidRange;
        return nullptr;
    }
    Browser* b = fidTable[fid].browser;
    if (!b) {
        apiErrorText = apiObjectNotInUse;
        return nullptr;
    }
    if (b->flags & Browser::requestOutstanding) {
        apiErrorText = apiObjectInUse;
        return nullptr;
    }
    return b;
}

void onOpenReply(const NbMessage& r) {
    int fid = r.u.open.fid;
    if (!validFid(fid)) {
        apiErrorText = apiFidRange;
        return;
    }
    if (Browser* b = fidTable[fid].browser) b->opened(fid, r.u.open.seq, r.u.open.size);
}

void onReadReply(const NbMessage& r) {
    if (Browser* b = browserOf(r.u.io.fid)) b->received(r.u.io.fid, r.u.io.data, r.u.io.count);
}

void onCloseReply(const NbMessage& r) {
    // The close reply is read through the open layout, which also has the sequence number that
    // Aclose carries.
    int fid = r.u.open.fid;
    Browser* b = browserOf(fid);
    if (!b) return;
    // closed still polls the whole table, this browser included, so the delete and the emptied
    // slot come after it.
    b->closed(fid, r.u.open.seq);
    delete b;
    fidTable[fid].browser = nullptr;
}

} // namespace

Browser::Browser(std::uint8_t type_, std::uint16_t slotSize_) : type(type_), slotSize(slotSize_) {}

Browser::~Browser() = default;

void Browser::open(int fid, const char* name, const char* filter) {
    char path[40];
    objectPath(type, name, path);
    flags |= requestOutstanding;
    sendOpenRequest(path, fid, filter);
}

void Browser::next(int fid) {
    // With 3 records held and nextIndex 1, the read is served from memory at the next poll. With
    // nextIndex 3 the list has nothing left to hand out, so the next chunk is requested and the
    // read waits for it.
    if (nextIndex < count()) {
        flags |= deliveryPending;
    } else {
        flags |= requestOutstanding;
        sendReadRequest(fid, offset);
        flags |= readWaiting;
    }
}

void Browser::deliver(int fid) {
    flags &= std::uint8_t(~deliveryPending);
    // The end can be tested first because a read request goes out only when every held record has
    // been handed out, so no record is skipped here.
    if (flags & endSeen) {
        Anext a{fid, 0};
        postOnA(a);
    } else if (nextIndex < count()) {
        Anext a{fid, handleOf(nextIndex)};
        ++nextIndex;
        postOnA(a);
    }
}

// A list its screen closed while the reply was on its way ends here; only
// its Aclose follows.
bool Browser::closingOnReply(int fid) {
    if (!(flags & closeWanted)) return false;
    // requestOutstanding now stands for the close request, and endSeen keeps a further
    // apiFileClose from asking for a second one.
    flags = std::uint8_t((flags & ~(closeWanted | readWaiting | deliveryPending)) | endSeen |
                         requestOutstanding);
    clear();
    sendCloseRequest(fid);
    return true;
}

void Browser::opened(int fid, std::int32_t seq, std::int32_t size) {
    // Cleared before closingOnReply, which sets it again for the close request; the other way
    // round that mark would be lost.
    flags &= std::uint8_t(~requestOutstanding);
    if (closingOnReply(fid)) return;
    clear();
    nextIndex = 0;
    Aopen a{fid, seq, size};
    postOnA(a);
}

void Browser::received(int fid, const std::uint8_t* data, std::uint32_t n) {
    flags &= std::uint8_t(~requestOutstanding);
    if (closingOnReply(fid)) return;
    if (n > 0) {
        std::int32_t before = count();
        std::uint32_t pos = 0;
        while (pos < n) {
            int used = parse(data + pos, std::int32_t(n - pos));
            // A record cut off at the end of the chunk stops the loop. The offset has not passed
            // it, so the next read fetches it whole.
            if (used <= 0) break;
            pos += std::uint32_t(used);
            // pos counts encoded bytes, offset counts slots at the service. If two records take 60
            // bytes each and the slot size is 100, pos is 120 but the next read starts 200 further
            // on.
            offset += slotSize;
        }
        // A chunk without one whole record would leave the waiting read with
        // nothing to hand out and the next read asking for the same bytes:
        // the list ends here instead.
        if (count() == before && nextIndex >= count()) {
            flags |= requestOutstanding;
            sendCloseRequest(fid);
            flags |= endSeen;
        }
    } else {
        flags |= requestOutstanding;
        sendCloseRequest(fid);
        flags |= endSeen;
    }
    // This holds for the end as well as for new records, so the waiting read gets its one Anext
    // either way.
    if (flags & readWaiting) {
        flags &= std::uint8_t(~readWaiting);
        flags |= deliveryPending;
    }
}

void Browser::closed(int fid, std::int32_t seq) {
    flags &= std::uint8_t(~requestOutstanding);
    Aclose a{fid, seq};
    postOnA(a);
    pollBrowsers();
}

void objectPath(int type, const char* name, char* out) {
    // A type with no entry leaves the path empty, so a name "x" then gives "/x".
    const char* path = "";
    for (const ObjectPathEntry& e : objectPathTable)
        if (e.type == std::uint8_t(type)) path = e.path;
    if (name && *name)
        std::snprintf(out, 40, "%s/%s", path, name);
    else
        std::snprintf(out, 40, "%s", path);
}

int apiFileOpen(int type, int fid, const char* name, const char* filter) {
    if (!validFid(fid)) {
        apiErrorText = apiFidRange;
        return -1;
    }
    if (fidTable[fid].browser) {
        apiErrorText = apiObjectInUse;
        return -1;
    }
    Browser* b = std::uint8_t(type) < kBrowserTypes ? newBrowser(std::uint8_t(type)) : nullptr;
    if (!b) {
        apiErrorText = apiBadBrowser;
        return -1;
    }
    // The slot is filled before the request goes out, since the reply finds its browser only
    // through the table.
    fidTable[fid].browser = b;
    b->open(fid, name, filter ? filter : "");
    return 0;
}

int apiFileRead(int fid) {
    Browser* b = usableBrowser(fid);
    if (!b) return -1;
    b->next(fid);
    return 0;
}

int apiFileClose(int fid) {
    // A list still loading (or already closing) is closed when its reply
    // comes, so its file id does not stay in use after its screen has gone.
    Browser* b = validFid(fid) ? fidTable[fid].browser : nullptr;
    if (b && (b->flags & Browser::requestOutstanding)) {
        // With endSeen the outstanding request is already the close, so nothing more is asked for.
        if (!(b->flags & Browser::endSeen)) b->flags |= Browser::closeWanted;
        return 0;
    }
    b = usableBrowser(fid);
    if (!b) return -1;
    // Dropping both read flags means that no Anext is handed out for a list the screen has just
    // closed.
    b->flags = std::uint8_t((b->flags & ~(Browser::readWaiting | Browser::deliveryPending)) |
                            Browser::requestOutstanding);
    sendCloseRequest(fid);
    return 0;
}

bool dispatchFileReply(const NbMessage& reply) {
    switch (reply.type) {
    case Ropen:
        onOpenReply(reply);
        return true;
    case Rread:
        onReadReply(reply);
        return true;
    case Rclose:
        onCloseReply(reply);
        return true;
    default:
        return false;
    }
}

void pollBrowsers() {
    for (int fid = 0; fid < kBrowserFids; ++fid) {
        Browser* b = fidTable[fid].browser;
        if (b && (b->flags & Browser::deliveryPending)) b->deliver(fid);
    }
}

void releaseBrowsers() {
    // The loop ends before the last slot, which belongs to the game-data stream and is not a
    // Browser to delete.
    for (int fid = 0; fid < kBrowserFids; ++fid) {
        delete fidTable[fid].browser;
        fidTable[fid].browser = nullptr;
    }
}

void* browsedRecord(int fid, std::int32_t handle) {
    Browser* b = browserOf(fid);
    return b ? b->fromHandle(handle) : nullptr;
}
