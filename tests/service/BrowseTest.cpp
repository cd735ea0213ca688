// Browsing the service's lists by file id.

#include "ApiFixture.h"

#include "service/Requests.h"

#include <cstring>
#include <map>

namespace {

// Turns a browser type into its row of recordTable by position: types 0 to 3 all list user
// records, type 4 gives the club row and type 14 the proposal row. The index is not checked, so
// the caller must pass a type from 0 up to but not including kBrowserTypes.
const RecordTableRow& rowOfType(int type) {
    static const int codes[kBrowserTypes] = {
        TableUser,       TableUser,      TableUser,      TableUser,   TableClub,
        TableClubmember, TableParameter, TableKnockout,  TableKndraw, TableLadder,
        TableLaentrant,  TableLeague,    TableLeentrant, TableOffer,  TableProposal};
    return recordTable[codes[type]];
}

// The service's side of the lists: `count` records per list, `perRead` per
// read reply, ids 1, 2, ... and the first text "Rn".
struct ListServer {
    explicit ListServer(ScriptedService& s) : service(s) {}
    ScriptedService& service;
    int count = 5;
    int perRead = 2;
    // A read request carries only a file id, so a test must enter the list type here before the
    // first read on that id. An id without an entry yields type 0, because operator[] inserts a
    // zero.
    std::map<int, int> typeOfFid;
    // Byte offsets of the reads in arrival order, noted even when answerReads is off.
    std::vector<std::int32_t> readOffsets;
    bool answerReads = true;
    std::vector<std::uint8_t> rawRead; // sent instead of records when not empty

    // Encodes up to n records from the zero-based index `from`, without going past count. With
    // count 5 and n 2, from 4 gives only the record with id 5, and from 5 gives an empty vector,
    // which is the reply that ends a list.
    std::vector<std::uint8_t> records(int type, int from, int n) {
        const RecordTableRow& row = rowOfType(type);
        std::vector<std::uint8_t> out;
        for (int i = from; i < from + n && i < count; ++i) {
            AnyRecord rec;
            // encodeRecord goes through the whole row, so the fields not filled below must hold
            // defined zeros.
            std::memset(&rec, 0, sizeof rec);
            std::int32_t id = i + 1;
            // The id is the row's first field, and its place comes from the row because the record
            // type is known only at run time.
            std::memcpy(reinterpret_cast<char*>(&rec) + row.fields[0].offset, &id, 4);
            for (int f = 1; f < row.fieldCount; ++f)
                if (row.fields[f].kind == FieldKind::Text) {
                    std::snprintf(reinterpret_cast<char*>(&rec) + row.fields[f].offset,
                                  row.fields[f].size, "R%d", id);
                    // Only the first text field is filled; the later ones stay empty.
                    break;
                }
            // encodeRecord is given no buffer size, so this must be large enough for the longest
            // encoded record of any table.
            std::uint8_t buf[600];
            int k = encodeRecord(row, &rec, buf);
            out.insert(out.end(), buf, buf + k);
        }
        return out;
    }

    bool operator()(const NbMessage& nb) {
        NbMessage r{};
        switch (nb.type) {
        case Popen:
            r.type = Ropen;
            r.u.open.fid = nb.u.open.fid;
            // Differs from the 9 sent with the close, so that browse() can tell which reply a seq
            // came from.
            r.u.open.seq = 7;
            r.u.open.size = count;
            service.sendNb(r);
            return true;
        case Pread: {
            readOffsets.push_back(nb.u.io.offset);
            // The request counts as handled although no reply goes out, which leaves the list
            // loading for as long as the test wants.
            if (!answerReads) return true;
            int type = typeOfFid[nb.u.io.fid];
            // Offsets are in bytes, so dividing by the slot size gives the index of the first
            // record: an offset of two slots starts at id 3. A rawRead that is set goes out for
            // each read, whatever its offset.
            std::vector<std::uint8_t> data =
                rawRead.empty() ? records(type, nb.u.io.offset / rowOfType(type).slotSize, perRead)
                                : rawRead;
            service.sendRead(nb.u.io.fid, data);
            return true;
        }
        case Pclose:
            service.sendClose(nb.u.fid, 9);
            return true;
        default:
            return false;
        }
    }
};

} // namespace

// Plays both ends of a list: `lists` answers the open, read and close requests as the service,
// while browse() or the test itself makes the px calls and takes the answers. Tests change `lists`
// between calls to shape the next reply.
class BrowseTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        login();
        // The lambda goes through the member, so later changes to count, perRead or rawRead take
        // effect at the next request. Storing `lists` itself here would work on a copy.
        service.onRequest = [this](const NbMessage& nb) { return lists(nb); };
    }

    // Opens, reads to the end and sees the close, as a list screen does; the
    // ids of the records handed out.
    std::vector<std::int32_t> browse(int type, int fid, const char* name, const char* filter) {
        lists.typeOfFid[fid] = type;
        std::vector<std::int32_t> ids;
        // The checks are EXPECTs because an ASSERT can't be used in a function that returns a
        // value. After a missing answer the ids gathered so far go back and the caller's
        // comparison fails.
        EXPECT_EQ(pxFileOpen(type, fid, name, filter), 0);
        auto open = expectAnswer<Aopen>();
        if (!open) return ids;
        EXPECT_EQ(open->fid, fid);
        EXPECT_EQ(open->seq, 7);
        // The bound keeps a list that never ends from hanging the test. Five records take six
        // rounds: five with a record and one with record 0.
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(pxFileRead(fid), 0) << (apiErrorText ? apiErrorText : "");
            auto next = expectAnswer<Anext>();
            if (!next) return ids;
            EXPECT_EQ(next->fid, fid);
            if (next->record == 0) break;
            // A nonzero record is a handle, not a pointer, and has to be resolved through the file
            // id that it was read on.
            void* rec = browsedRecord(fid, next->record);
            EXPECT_TRUE(rec);
            if (!rec) break;
            std::int32_t id;
            // Relies on the id being the first four bytes of the record struct, whatever its type.
            std::memcpy(&id, rec, 4);
            ids.push_back(id);
        }
        // No pxFileClose was called: reaching the end of the list sends the close by itself, and
        // its reply brings this answer.
        auto close = expectAnswer<Aclose>();
        if (close) {
            EXPECT_EQ(close->fid, fid);
            EXPECT_EQ(close->seq, 9);
        }
        // A null browser is what marks a file id as free for the next open.
        EXPECT_EQ(fidTable[fid].browser, nullptr);
        return ids;
    }

    // Base classes are constructed before members, so the service already exists when its
    // reference is taken here.
    ListServer lists{service};
};

TEST_F(BrowseTest, EveryListTypeAcrossSeveralReads) {
    for (int type = 0; type < kBrowserTypes; ++type) {
        SCOPED_TRACE(type);
        // The same ListServer serves all types in turn, so the offsets of the previous type must
        // go first.
        lists.readOffsets.clear();
        int fid = type % kBrowserFids;
        EXPECT_EQ(browse(type, fid, "", "NICK,*"), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
        const NbMessage* open = service.lastRequest(Popen);
        ASSERT_TRUE(open);
        EXPECT_STREQ(open->u.open.name, objectPathTable[type].path);
        EXPECT_STREQ(open->u.open.filter, "NICK,*");
        // Reads ask for 4096 bytes from slot offsets: 0, 2, 4 records, then the empty one.
        int slot = rowOfType(type).slotSize;
        // The offset advances by the records that came, not by those asked for: the third reply
        // holds only id 5, so the last read starts at slot 5 and not at slot 6.
        EXPECT_EQ(lists.readOffsets, (std::vector<std::int32_t>{0, 2 * slot, 4 * slot, 5 * slot}));
        EXPECT_EQ(service.lastRequest(Pread)->u.io.count, 4096u);
        EXPECT_EQ(service.lastRequest(Pclose)->u.fid, fid);
    }
}

// The very first read comes back empty and takes the same path as the end of a longer list. The
// order of the answers is checked inside browse().
TEST_F(BrowseTest, EmptyListGivesOneAnextWithoutRecordThenAclose) {
    lists.count = 0;
    EXPECT_TRUE(browse(ProposalBrowserType, 1, "", "ANN,NOW,1,10,*,*,*").empty());
}

TEST_F(BrowseTest, ObjectPathsWithAName) {
    char out[40];
    objectPath(RoomBrowserType, "123", out);
    EXPECT_STREQ(out, "room/123");
    objectPath(RoomBrowserType, "", out);
    EXPECT_STREQ(out, "room");
    objectPath(RoomBrowserType, nullptr, out);
    EXPECT_STREQ(out, "room");
    objectPath(ParameterBrowserType, "proposal", out);
    EXPECT_STREQ(out, "registry/parameter/proposal");
    // The name has 34 characters and would fit alone; with the path and a slash before it the
    // result is held to 39, which leaves the last of the 40 bytes for the terminator.
    objectPath(ProposalBrowserType, "a-name-far-too-long-for-the-buffer", out);
    EXPECT_EQ(std::strlen(out), 39u);

    browse(RoomBrowserType, 7, "123", "");
    EXPECT_STREQ(service.lastRequest(Popen)->u.open.name, "room/123");
}

TEST_F(BrowseTest, CallsRefusedByFileIdState) {
    // The error texts are compared as pointers, so each call must set the very constant named and
    // not just equal words. Valid file ids start at 0 and end before 20.
    EXPECT_EQ(pxFileOpen(ProposalBrowserType, 20, "", ""), -1);
    EXPECT_EQ(apiErrorText, apiFidRange);
    EXPECT_EQ(pxFileOpen(ProposalBrowserType, -1, "", ""), -1);
    EXPECT_EQ(apiErrorText, apiFidRange);
    // Type 15 is one past the last list type, while the file id is good. The refusal must leave
    // the id free, or the reads and closes below would meet a half-opened list.
    EXPECT_EQ(pxFileOpen(15, 3, "", ""), -1);
    EXPECT_EQ(apiErrorText, apiBadBrowser);
    EXPECT_EQ(fidTable[3].browser, nullptr);
    EXPECT_EQ(pxFileRead(3), -1);
    EXPECT_EQ(apiErrorText, apiObjectNotInUse);
    EXPECT_EQ(pxFileClose(3), -1);
    EXPECT_EQ(apiErrorText, apiObjectNotInUse);
    EXPECT_EQ(pxFileRead(20), -1);
    EXPECT_EQ(apiErrorText, apiFidRange);

    // While the open request is outstanding.
    ASSERT_EQ(pxFileOpen(ClubBrowserType, 2, "", "ANN,Member"), 0);
    EXPECT_EQ(pxFileOpen(ClubBrowserType, 2, "", ""), -1);
    EXPECT_EQ(apiErrorText, apiObjectInUse);
    EXPECT_EQ(pxFileRead(2), -1);
    EXPECT_EQ(apiErrorText, apiObjectInUse);
    ASSERT_TRUE(expectAnswer<Aopen>());
    // Closing: the file id answers "object in use" until the close reply.
    lists.answerReads = true;
    ASSERT_EQ(pxFileClose(2), 0);
    // The close request has gone out but its reply has not been taken yet, so the id still belongs
    // to the old list.
    EXPECT_EQ(pxFileOpen(ClubBrowserType, 2, "", ""), -1);
    EXPECT_EQ(apiErrorText, apiObjectInUse);
    ASSERT_TRUE(expectAnswer<Aclose>());
    EXPECT_EQ(pxFileOpen(ClubBrowserType, 2, "", ""), 0);
}

TEST_F(BrowseTest, AListClosedWhileLoadingIsClosedAtItsReply) {
    lists.typeOfFid[1] = ProposalBrowserType;
    // Closed before its open reply: no Aopen, the close goes out, the fid is free.
    ASSERT_EQ(pxFileOpen(ProposalBrowserType, 1, "", "ANN,NOW,1,10,*,*,*"), 0);
    EXPECT_EQ(pxFileClose(1), 0);
    auto close = expectAnswer<Aclose>();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->fid, 1);
    EXPECT_EQ(fidTable[1].browser, nullptr);
    // Closed while a read is out: the records that read brings are not handed out.
    ASSERT_EQ(pxFileOpen(ProposalBrowserType, 1, "", "ANN,NOW,1,10,*,*,*"), 0);
    ASSERT_TRUE(expectAnswer<Aopen>());
    ASSERT_EQ(pxFileRead(1), 0);
    EXPECT_EQ(pxFileClose(1), 0);
    EXPECT_EQ(pxFileClose(1), 0) << "a second close while closing is no error";
    std::vector<std::int16_t> kinds;
    // Pumps until the file id is free, at most 40 times, and keeps the kinds of all answers on the
    // way. The comparison below then shows that two close calls give a single Aclose and that no
    // Anext slips in before it.
    for (int i = 0; i < 40 && fidTable[1].browser != nullptr; ++i) {
        pump();
        for (std::int16_t k : drainA())
            kinds.push_back(k);
    }
    EXPECT_EQ(fidTable[1].browser, nullptr);
    EXPECT_EQ(kinds, std::vector<std::int16_t>{Aclose::Kind});
    EXPECT_EQ(pxFileOpen(ProposalBrowserType, 1, "", ""), 0);
}

TEST_F(BrowseTest, TwoReadsBeforeThePumpGiveOneRecord) {
    lists.typeOfFid[6] = ClubmemberBrowserType;
    // One reply brings all three records that this test uses, so the reads after the first can be
    // met from records already received.
    lists.perRead = 3;
    ASSERT_EQ(pxFileOpen(ClubmemberBrowserType, 6, "", "Chess"), 0);
    ASSERT_TRUE(expectAnswer<Aopen>());
    ASSERT_EQ(pxFileRead(6), 0);
    auto first = expectAnswer<Anext>();
    ASSERT_TRUE(first);
    ASSERT_EQ(pxFileRead(6), 0);
    ASSERT_EQ(pxFileRead(6), 0);
    // Neither of the two calls above was pumped in between, so they count as one read; the second
    // pump gives a surplus answer the chance to show up.
    pump(2);
    EXPECT_EQ(drainA().size(), 1u);
    ASSERT_EQ(pxFileRead(6), 0);
    auto third = expectAnswer<Anext>();
    ASSERT_TRUE(third);
    std::int32_t id;
    std::memcpy(&id, browsedRecord(6, third->record), 4);
    // Id 3 proves that the doubled call did not skip a record: ids 1 and 2 went out before it.
    EXPECT_EQ(id, 3);
}

TEST_F(BrowseTest, ReadReplyEndingInsideARecordIsReadAgainFromThatSlot) {
    lists.typeOfFid[1] = ProposalBrowserType;
    std::vector<std::uint8_t> two = lists.records(ProposalBrowserType, 0, 2);
    // Five bytes short, so the reply holds record 1 whole and record 2 only in part.
    lists.rawRead = std::vector<std::uint8_t>(two.begin(), two.end() - 5);
    ASSERT_EQ(pxFileOpen(ProposalBrowserType, 1, "", ""), 0);
    ASSERT_TRUE(expectAnswer<Aopen>());
    ASSERT_EQ(pxFileRead(1), 0);
    auto next = expectAnswer<Anext>();
    ASSERT_TRUE(next);
    EXPECT_NE(next->record, 0);
    lists.rawRead.clear();
    lists.count = 1; // nothing more at the second slot
    // The only whole record has been handed out, so this read needs a new request to the service.
    ASSERT_EQ(pxFileRead(1), 0);
    service.step();
    // The cut record does not count as received: the second read starts one proposal slot, 269
    // bytes, after the first and not behind the partial data.
    EXPECT_EQ(lists.readOffsets, (std::vector<std::int32_t>{0, 269}));
}

TEST_F(BrowseTest, ReadReplyWithoutOneWholeRecordEndsTheList) {
    lists.typeOfFid[4] = LeagueBrowserType;
    // Too short for even one league record. Asking again from the same slot could repeat for ever,
    // so the list ends as if the reply were empty, after a single read.
    lists.rawRead = {0, 0, 0, 1, 0};
    ASSERT_EQ(pxFileOpen(LeagueBrowserType, 4, "", ""), 0);
    ASSERT_TRUE(expectAnswer<Aopen>());
    ASSERT_EQ(pxFileRead(4), 0);
    auto last = expectAnswer<Anext>();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->record, 0);
    EXPECT_TRUE(expectAnswer<Aclose>());
    EXPECT_EQ(lists.readOffsets.size(), 1u);
}

TEST_F(BrowseTest, RecordsStayValidUntilTheCloseThenResolveToNull) {
    lists.typeOfFid[3] = LadderBrowserType;
    ASSERT_EQ(pxFileOpen(LadderBrowserType, 3, "", ""), 0);
    ASSERT_TRUE(expectAnswer<Aopen>());
    ASSERT_EQ(pxFileRead(3), 0);
    auto next = expectAnswer<Anext>();
    ASSERT_TRUE(next);
    auto* rec = recordFromHandle<ladder>(next->record);
    ASSERT_TRUE(rec);
    EXPECT_STREQ(rec->name, "R1");
    ASSERT_EQ(pxFileClose(3), 0);
    ASSERT_TRUE(expectAnswer<Aclose>());
    // The handle is looked up anew and gives null once the list is gone. The pointer in rec has no
    // such check and must not be used after the close.
    EXPECT_EQ(recordFromHandle<ladder>(next->record), nullptr);
}

TEST_F(BrowseTest, FileIdsAreFreedWhenTheConnectionEnds) {
    // A list loading when the user disconnects: its reply never comes.
    lists.answerReads = false;
    lists.typeOfFid[1] = ProposalBrowserType;
    ASSERT_EQ(pxFileOpen(ProposalBrowserType, 1, "", ""), 0);
    ASSERT_TRUE(expectAnswer<Aopen>());
    ASSERT_EQ(pxFileRead(1), 0);
    EXPECT_EQ(pxDisconnect(), 0);
    pump(3);
    // Discards the answers to the disconnect, so that they are not taken for those of the second
    // session.
    drainA();
    for (int fid = 0; fid < kBrowserFids; ++fid)
        EXPECT_EQ(fidTable[fid].browser, nullptr);

    connect();
    ASSERT_EQ(pxLogin("ann", "secret", nullptr), 0);
    lists.answerReads = true;
    // Five ids on the same file id show that the new list starts again at offset 0 and keeps
    // nothing of the abandoned one.
    EXPECT_EQ(browse(ProposalBrowserType, 1, "", "").size(), 5u);
}

TEST_F(BrowseTest, FileIdsAreFreedByANewConnect) {
    lists.answerReads = false;
    lists.typeOfFid[8] = OfferBrowserType;
    ASSERT_EQ(pxFileOpen(OfferBrowserType, 8, "12", ""), 0);
    ASSERT_TRUE(expectAnswer<Aopen>());
    ASSERT_EQ(pxFileRead(8), 0);
    service.line.dropped = true; // the line goes, the screen connects again
    // Lets the client meet the dropped line. No pxDisconnect follows, so freeing the file id is
    // left to the next connect.
    pump(2);
    service.line.dropped = false;
    connect();
    EXPECT_EQ(fidTable[8].browser, nullptr);
    ASSERT_EQ(pxLogin("ann", "secret", nullptr), 0);
    lists.answerReads = true;
    EXPECT_EQ(browse(OfferBrowserType, 8, "12", "").size(), 5u);
}

TEST_F(BrowseTest, RepliesForUnknownFileIdsAreDropped) {
    NbMessage r{};
    r.type = Ropen;
    r.u.open.fid = 25;
    service.sendNb(r);
    pump(2);
    EXPECT_EQ(apiErrorText, apiFidRange);
    // This id is in range but has no list open. Such a reply is dropped without an answer to the
    // screen, unlike the id 25 above, which sets an error text.
    r.u.open.fid = 5;
    service.sendNb(r);
    r.type = Rclose;
    service.sendNb(r);
    pump(4);
    EXPECT_TRUE(drainA().empty());
}
