#pragma once
// Browsers: the client's readers of the service's lists. A list is opened
// under a file id (0-19) with an object path and a filter, read in chunks of
// 4096 bytes and closed; the screen sees Aopen, one Anext per pxFileRead, a
// last Anext without a record, and Aclose.

#include "framework/PtrVector.h"
#include "framework/RecordHandle.h"
#include "service/Records.h"

#include <cstdint>

struct NbMessage;
struct StreamHead;

// Browser types, as pxFileOpen takes them.
enum BrowserType : std::uint8_t {
#define PX_BROWSER(type, Class, path, record, Codec) Class##Type = type,
#include "service/Browsers.def"
#undef PX_BROWSER
};
inline constexpr int kBrowserTypes = 15;
inline constexpr int kBrowserFids = 20;

// The owning lists of parsed records, one per record type that is browsed.
using UserList = OwningPtrVector<user>;
using ClubList = OwningPtrVector<club>;
using ClubmemberList = OwningPtrVector<clubmember>;
using ParameterList = OwningPtrVector<parameter>;
using KnockoutList = OwningPtrVector<knockout>;
using KndrawList = OwningPtrVector<kndraw>;
using LadderList = OwningPtrVector<ladder>;
using LaentrantList = OwningPtrVector<laentrant>;
using LeagueList = OwningPtrVector<league>;
using LeentrantList = OwningPtrVector<leentrant>;
using OfferList = OwningPtrVector<offer>;
using ProposalList = OwningPtrVector<proposal>;

class Browser {
public:
    enum Flag : std::uint8_t {
        readWaiting = 0x01,        // a pxFileRead waits for what a read request brings
        deliveryPending = 0x02,    // pollBrowsers hands out one Anext
        requestOutstanding = 0x04, // an open, read or close request awaits its reply
        endSeen = 0x20,            // the empty read reply came; the close request is sent
        closeWanted = 0x40,        // closed while a request was out: close at its reply
    };

    Browser(std::uint8_t type, std::uint16_t slotSize);
    virtual ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    virtual std::int32_t count() const = 0;
    // Deletes every record (their handles resolve to null from then on).
    virtual void clear() = 0;
    virtual void* get(std::int32_t index) const = 0;
    // The handle that Anext carries for the record at index (0 for none).
    virtual std::int32_t handleOf(std::int32_t index) const = 0;
    // The record behind a handle of this browser's record type.
    virtual void* fromHandle(std::int32_t handle) const = 0;
    // Decodes one record from data and keeps it: the bytes it took, 0 when it
    // does not decode.
    virtual int parse(const std::uint8_t* data, std::int32_t remaining) = 0;

    void open(int fid, const char* name, const char* filter);
    void next(int fid);
    void deliver(int fid);
    void opened(int fid, std::int32_t seq, std::int32_t size);
    void received(int fid, const std::uint8_t* data, std::uint32_t count);
    void closed(int fid, std::int32_t seq);
    // True when the list was closed while a request was out: the close is sent now.
    bool closingOnReply(int fid);

    std::uint8_t type;
    std::uint8_t flags = 0;
    std::int32_t nextIndex = 0;
    std::uint32_t offset = 0;
    std::uint16_t slotSize;
};

// A browser whose list holds records of one type.
template <class T, int (*Decode)(const std::uint8_t*, T*, std::int32_t)>
class RecordBrowser : public Browser {
public:
    RecordBrowser(std::uint8_t type, std::uint16_t slotSize) : Browser(type, slotSize) {}
    ~RecordBrowser() override { RecordBrowser::clear(); }

    std::int32_t count() const override { return records.count(); }
    void clear() override {
        for (T* r : records)
            releaseRecord(r);
        records.clear();
    }
    void* get(std::int32_t index) const override {
        return index >= 0 && index < records.count() ? records.at(index) : nullptr;
    }
    std::int32_t handleOf(std::int32_t index) const override {
        return index >= 0 && index < records.count() ? recordHandle(records.at(index)) : 0;
    }
    void* fromHandle(std::int32_t handle) const override { return recordFromHandle<T>(handle); }
    int parse(const std::uint8_t* data, std::int32_t remaining) override {
        T* r = new T{};
        int n = Decode(data, r, remaining);
        if (n == 0 || !records.append(r)) {
            delete r;
            return 0;
        }
        return n;
    }

    OwningPtrVector<T> records{10, 10};
};

#define PX_BROWSER(type, Class, path, record, Codec)                                               \
    class Class : public RecordBrowser<record, decode##Codec> {                                    \
    public:                                                                                        \
        Class();                                                                                   \
    };
#include "service/Browsers.def"
#undef PX_BROWSER

// Slots 0-19 hold the browser of each file id; slot 20 the game-data stream.
union FidSlot {
    Browser* browser;
    StreamHead* stream;
};
extern FidSlot fidTable[kBrowserFids + 1];

struct ObjectPathEntry {
    std::uint8_t type;
    const char* path;
};
extern const ObjectPathEntry objectPathTable[kBrowserTypes];

// The object path of the type in `out` (40 bytes), followed by "/" and the
// name when it is not empty; at most 39 characters.
void objectPath(int type, const char* name, char* out);

// pxFileOpen, pxFileRead, pxFileClose: 0, or -1 with apiErrorText set.
int apiFileOpen(int type, int fid, const char* name, const char* filter);
int apiFileRead(int fid);
int apiFileClose(int fid);

// Ropen, Rread and Rclose to the browser of their file id.
bool dispatchFileReply(const NbMessage& reply); // false when the type is not a list reply
// Hands out the pending Anext of every file id, in file-id order.
void pollBrowsers();
// Deletes every browser and frees its file id: at the end of a connection
// and before a new one, when no reply for them can come any more.
void releaseBrowsers();

// The record behind an Anext handle of the file id, or null.
void* browsedRecord(int fid, std::int32_t handle);
