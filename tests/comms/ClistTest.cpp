/*
 * Exercises byte queues built from chained 32-byte blocks, the block pool they draw on, and frame
 * lists in which each frame holds a queue of its own. The Queues fixture gives a test a new block
 * pool and frees the registered queues before that pool; Frames adds a frame pool and a list that
 * share the same blocks, and takes them down first. Tests fill a queue or list, then compare
 * counts, pool levels and drained bytes. Others damage links or totals on purpose, expect a panic
 * they can catch, and repair the damage before teardown.
 */
#include "CommsTestSupport.h"
#include "comms/Flist.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class Queues : public ::testing::Test {
protected:
    void SetUp() override { pool = qpool_create(); }
    // Queues go before the pool because flushing gives their blocks back to it. A test that makes
    // a queue on another pool must free it and take it out of `queues` itself, or it would be
    // freed a second time here.
    void TearDown() override {
        for (CLIST* q : queues) {
            qflush(q);
            qfree(q);
        }
        qpool_free(pool);
    }
    CLIST* make(QPOOL* on = nullptr) {
        queues.push_back(qcreate(on ? on : pool));
        return queues.back();
    }
    // Empties the queue. The read lowers cc, so its result is compared with the size saved in
    // `out`.
    static std::string drain(CLIST* q) {
        std::string out(static_cast<std::size_t>(q->cc), '\0');
        EXPECT_EQ(qread(q, out.data(), q->cc), static_cast<std::int32_t>(out.size()));
        return out;
    }

    PanicTrap trap;
    QPOOL* pool = nullptr;
    std::vector<CLIST*> queues;
};

TEST_F(Queues, FreshPoolHandsOutTheLastBlockFirstAndRunsOutAfter160) {
    CLIST* q = make();
    ASSERT_EQ(qputc(q, 'x'), 0);
    EXPECT_EQ(q->first, &pool->blocks[QPOOL_BLOCKS - 1]);
    // Each byte goes into a new queue and so takes a whole block: the first put and these 159 use
    // up all 160.
    for (int i = 1; i < QPOOL_BLOCKS; ++i)
        ASSERT_EQ(qputc(make(), i & 0xFF), 0) << i;
    EXPECT_EQ(qpool_count(pool), 0);
    CLIST* fresh = make();
    EXPECT_EQ(qputc(fresh, 'y'), -1);
    // A refused put must leave the queue empty, not half linked.
    EXPECT_EQ(fresh->cc, 0);
    EXPECT_EQ(fresh->first, nullptr);
}

TEST_F(Queues, WriteStoresWhatThePoolHoldsAndReadsBackInOrder) {
    // One byte more than 160 blocks of 32 bytes (5120) can hold. The factor 7 makes neighbouring
    // blocks differ, since 32 * 7 = 224 is not a multiple of 256, so swapping them would show.
    std::string big(5121, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    CLIST* q = make();
    EXPECT_EQ(qwrite(q, big.data(), 5121), 5120);
    EXPECT_EQ(q->cc, 5120);
    EXPECT_EQ(qcheck(q, "t"), 5120);
    EXPECT_EQ(drain(q), big.substr(0, 5120));
    EXPECT_EQ(qpool_count(pool), QPOOL_BLOCKS);
}

TEST_F(Queues, WriteOfNothingLeavesTheQueueValid) {
    CLIST* q = make();
    EXPECT_EQ(qwrite(q, "", 0), 0);
    EXPECT_EQ(q->first, nullptr);
    EXPECT_EQ(qpool_count(pool), QPOOL_BLOCKS);
}

TEST_F(Queues, GetcEmptiesBlocksBackToThePool) {
    CLIST* q = make();
    EXPECT_EQ(qgetc(q), -1);
    // 33 bytes fill one block and put a single byte in a second.
    for (int i = 0; i < 33; ++i)
        qputc(q, i);
    EXPECT_EQ(qpool_count(pool), QPOOL_BLOCKS - 2);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(qgetc(q), i);
    EXPECT_EQ(qpool_count(pool), QPOOL_BLOCKS - 1); // the emptied block is back at once
    EXPECT_EQ(qgetc(q), 32);
    EXPECT_EQ(q->first, nullptr);
    EXPECT_EQ(q->last, nullptr);
    EXPECT_EQ(qpool_count(pool), QPOOL_BLOCKS);
}

TEST_F(Queues, PartialReadsAcrossBlocks) {
    CLIST* q = make();
    std::string text(100, '\0');
    for (int i = 0; i < 100; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>('A' + i % 26);
    qwrite(q, text.data(), 100);
    char part[45];
    // The 100 bytes lie as 32 + 32 + 32 + 4. Reading 45 empties the first block and takes 13 bytes
    // of the second, so the later drain starts in the middle of a block.
    EXPECT_EQ(qread(q, part, 45), 45);
    EXPECT_EQ(std::string(part, 45), text.substr(0, 45));
    qputc(q, '!');
    EXPECT_EQ(drain(q), text.substr(45) + "!");
}

TEST_F(Queues, MoveWithinOnePoolRelinksTargetThenSource) {
    CLIST* a = make();
    CLIST* b = make();
    qwrite(a, "abc", 3);
    qwrite(b, "defgh", 5);
    // Counted after both writes, so an equal count after the move means that the blocks changed
    // queues by their links.
    int free = qpool_count(pool);
    EXPECT_EQ(qmove(a, b), 0);
    EXPECT_EQ(b->cc, 0);
    EXPECT_EQ(b->first, nullptr);
    EXPECT_EQ(b->last, nullptr);
    EXPECT_EQ(qpool_count(pool), free); // nothing copied
    // This put reaches the tail through a->last, so it fails to land after "defgh" unless the move
    // also updated that pointer. The total is 3 + 5 + 1 = 9.
    qputc(a, 'i');
    EXPECT_EQ(qcheck(a, "t"), 9);
    EXPECT_EQ(drain(a), "abcdefghi");
    EXPECT_EQ(qmove(a, b), 0); // moving an empty queue is a no-op
    EXPECT_EQ(a->cc, 0);
}

TEST_F(Queues, MoveBetweenPoolsStopsWhenTheTargetPoolRunsOut) {
    QPOOL* other = qpool_create();
    CLIST* target = make(other);
    CLIST* hog = make(other);
    std::string filler((QPOOL_BLOCKS - 2) * CBLOCK_DATA, 'f');
    qwrite(hog, filler.data(), static_cast<std::int32_t>(filler.size())); // two blocks left
    CLIST* source = make();
    std::string text(3 * CBLOCK_DATA, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i);
    qwrite(source, text.data(), static_cast<std::int32_t>(text.size()));
    // Three full blocks are offered to a pool with two free, so 64 bytes move and 32 stay behind.
    // The result -1 therefore means a partial move, not an untouched source.
    EXPECT_EQ(qmove(target, source), -1);
    EXPECT_EQ(target->cc, 2 * CBLOCK_DATA);
    EXPECT_EQ(source->cc, CBLOCK_DATA);
    EXPECT_EQ(qcheck(target, "t"), 2 * CBLOCK_DATA);
    EXPECT_EQ(qcheck(source, "s"), CBLOCK_DATA);
    EXPECT_EQ(drain(target) + drain(source), text); // nothing lost or reordered
    // `target` has been drained, so only `hog` still holds blocks. Both were made first and are
    // the first two entries of `queues`; they are erased because TearDown would otherwise free
    // them again, after their pool is gone.
    qflush(hog);
    qfree(hog);
    qfree(target);
    queues.erase(queues.begin(), queues.begin() + 2);
    qpool_free(other);
}

TEST_F(Queues, FlushReturnsEveryBlock) {
    CLIST* q = make();
    std::string text(200, 'z');
    // 200 bytes spread over seven blocks, six full ones and one with 8 bytes.
    qwrite(q, text.data(), 200);
    qflush(q);
    EXPECT_EQ(q->cc, 0);
    EXPECT_EQ(qpool_count(pool), QPOOL_BLOCKS);
}

TEST_F(Queues, CheckReportsEachBrokenInvariant) {
    CLIST* q = make();
    qwrite(q, "0123456789012345678901234567890123456789", 40); // two blocks
    CBLOCK* first = q->first;
    CBLOCK* second = q->last;

    struct Case {
        const char* expected;
        void (*breakIt)(CLIST*, CBLOCK*, CBLOCK*);
    };
    // Each entry breaks one rule: the end pointers are both set or both null, a linked block has
    // first < last, `last` names the final block of the chain, and cc equals the bytes in the
    // blocks (40 here, so 41 is wrong).
    const Case cases[] = {
        {"qcheck(t): pointers wrong\n", [](CLIST* c, CBLOCK*, CBLOCK*) { c->last = nullptr; }},
        {"qcheck(t): f >= l 5, 5\n", [](CLIST*, CBLOCK*, CBLOCK* b) { b->first = b->last = 5; }},
        {"qcheck(t): cl->l != last\n", [](CLIST* c, CBLOCK* a, CBLOCK*) { c->last = a; }},
        {"qcheck(t): total != cc\n", [](CLIST* c, CBLOCK*, CBLOCK*) { c->cc = 41; }},
    };
    for (const Case& c : cases) {
        // The header and both blocks are copied because the cases damage either. Restoring them
        // gives the next case a valid queue, so its message comes from its own damage alone, and
        // leaves TearDown a chain it can flush.
        CLIST saved = *q;
        CBLOCK savedFirst = *first, savedSecond = *second;
        c.breakIt(q, first, second);
        try {
            qcheck(q, "t");
            ADD_FAILURE() << "no panic for " << c.expected;
        } catch (const Panic& p) {
            EXPECT_STREQ(p.what(), c.expected);
        }
        *q = saved;
        *first = savedFirst;
        *second = savedSecond;
    }
    EXPECT_EQ(qcheck(q, "t"), 40);
}

TEST_F(Queues, ByteOperationsCheckOnEntryWithTheirOwnNames) {
    CLIST* q = make();
    qputc(q, 1);
    // One byte is stored but cc claims 7. The same damaged queue can serve all four operations,
    // since each is expected to panic in its entry check.
    q->cc = 7;
    const std::pair<const char*, void (*)(CLIST*)> ops[] = {
        {"qcheck(qputc): total != cc\n", [](CLIST* c) { qputc(c, 1); }},
        {"qcheck(qgetc): total != cc\n", [](CLIST* c) { qgetc(c); }},
        {"qcheck(qwrite): total != cc\n", [](CLIST* c) { qwrite(c, "a", 1); }},
        {"qcheck(qread): total != cc\n",
         [](CLIST* c) {
             char b;
             qread(c, &b, 1);
         }},
    };
    for (auto& [text, op] : ops) {
        try {
            op(q);
            ADD_FAILURE() << text;
        } catch (const Panic& p) {
            EXPECT_STREQ(p.what(), text);
        }
    }
    // The true count returns before TearDown flushes this queue.
    q->cc = 1;
}

TEST_F(Queues, PoolHandsOutClearedBlocksAndTakesThemBackAtTheFront) {
    CBLOCK* b = qpool_get(pool);
    EXPECT_EQ(b, &pool->blocks[QPOOL_BLOCKS - 1]);
    EXPECT_EQ(qpool_count(pool), QPOOL_BLOCKS - 1);
    // Stale indices and a stale link are left in the block, so the zeros seen after the next get
    // must come from the pool's own clearing.
    b->first = 3;
    b->last = 9;
    b->next = &pool->blocks[0];
    qpool_put(pool, b);
    EXPECT_EQ(qpool_count(pool), QPOOL_BLOCKS);
    CBLOCK* again = qpool_get(pool);
    ASSERT_EQ(again, b); // the front of the list
    EXPECT_EQ(again->first, 0);
    EXPECT_EQ(again->last, 0);
    EXPECT_EQ(again->next, nullptr);
    // `again` is already out, so 159 more gets empty the pool.
    for (int i = 1; i < QPOOL_BLOCKS; ++i)
        ASSERT_NE(qpool_get(pool), nullptr);
    EXPECT_EQ(qpool_get(pool), nullptr);
    CLIST* q = make();
    EXPECT_EQ(qputc(q, 'x'), -1); // the blocks taken out are really gone from the pool
    for (int i = 0; i < QPOOL_BLOCKS; ++i)
        qpool_put(pool, &pool->blocks[i]);
}

TEST_F(Queues, RoomIsTheLastBlocksRestPlusTheFreeBlocksAndQwriteAgrees) {
    struct Case {
        int queued;    // bytes in the queue
        int hogBlocks; // full blocks another queue holds
        std::int32_t room;
    };
    // Room is the unused tail of the last block plus 32 for each free block. With 33 bytes queued,
    // two blocks are in use: 31 bytes are left in the second and 158 blocks are free, giving 31 +
    // 5056 = 5087.
    const Case cases[] = {
        {0, 0, QPOOL_BLOCKS * CBLOCK_DATA},
        {5, 0, 27 + (QPOOL_BLOCKS - 1) * CBLOCK_DATA},
        {32, 0, (QPOOL_BLOCKS - 1) * CBLOCK_DATA}, // a full last block adds nothing
        {33, 0, 31 + (QPOOL_BLOCKS - 2) * CBLOCK_DATA},
        {10, QPOOL_BLOCKS - 1, 22}, // the pool is dry: only the last block's rest
        {0, QPOOL_BLOCKS, 0},
    };
    for (const Case& c : cases) {
        CLIST* hog = make();
        std::string filler(static_cast<std::size_t>(c.hogBlocks * CBLOCK_DATA), 'h');
        // The hog is filled first, so `q` gets only what remains: with 159 blocks hogged, its 10
        // bytes take the last one and leave 22.
        ASSERT_EQ(qwrite(hog, filler.data(), static_cast<std::int32_t>(filler.size())),
                  static_cast<std::int32_t>(filler.size()));
        CLIST* q = make();
        std::string mine(static_cast<std::size_t>(c.queued), 'm');
        ASSERT_EQ(qwrite(q, mine.data(), c.queued), c.queued);
        EXPECT_EQ(qroom(q), c.room) << c.queued << "+" << c.hogBlocks;
        EXPECT_EQ(qhasroom(q, c.room), 1);
        EXPECT_EQ(qhasroom(q, c.room + 1), 0);
        std::string more(static_cast<std::size_t>(c.room + 1), 'n');
        EXPECT_EQ(qwrite(q, more.data(), c.room + 1), c.room); // what qroom promised, no more
        // Flushing both refills the pool, because each case counts from 160 free blocks.
        qflush(q);
        qflush(hog);
    }
}

TEST_F(Queues, BlocksMoveInAndOutWholeAndTheQueueStaysValid) {
    CLIST* q = make();
    qwrite(q, "abc", 3);
    // Builds a loose block outside any queue. The text starts at data[1], which leaves space for
    // at most 31 characters.
    auto filled = [this](const char* text) {
        CBLOCK* b = qpool_get(pool);
        std::size_t n = std::strlen(text);
        std::memcpy(b->data + 1, text, n);
        b->first = 1; // a block read part-way counts only what is left
        b->last = static_cast<std::uint8_t>(1 + n);
        return b;
    };
    // Pushing goes to the head and putting to the tail, so the order is now "XY", "abc" and, after
    // the next put, "Z".
    qpushb(q, filled("XY"));
    EXPECT_EQ(qcheck(q, "t"), 5);
    qputb(q, filled("Z"));
    EXPECT_EQ(qcheck(q, "t"), 6);

    CBLOCK* head = qgetb(q);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->next, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head->data + head->first),
                          static_cast<std::size_t>(head->last - head->first)),
              "XY");
    EXPECT_EQ(qcheck(q, "t"), 4);
    qputb(q, head); // to the tail this time
    EXPECT_EQ(qcheck(q, "t"), 6);
    EXPECT_EQ(drain(q), "abcZXY");
    EXPECT_EQ(qpool_count(pool), QPOOL_BLOCKS);

    EXPECT_EQ(qgetb(q), nullptr);
    qpushb(q, filled("only"));
    CBLOCK* only = qgetb(q);
    EXPECT_EQ(q->first, nullptr);
    EXPECT_EQ(q->last, nullptr); // the only block gone: both ends clear
    EXPECT_EQ(qcheck(q, "t"), 0);
    // A block from qgetb belongs to the caller until it is queued again or, as here, returned to
    // the pool by hand.
    qpool_put(pool, only);
}

// A plain TEST, so the fixture's PanicTrap is not in place. The statement runs in a child process,
// and its panic text must reach stderr because that is where the death test looks for it.
TEST(QueueHooks, DefaultPanicEndsTheProgramWithStatusOne) {
    EXPECT_EXIT(
        {
            setErrorOutput(stderr);
            clist_default_hooks();
            clistPanic("no space for CLIST");
        },
        ::testing::ExitedWithCode(1), "no space for CLIST");
}

class Frames : public Queues {
protected:
    // The base goes first because the frame pool is created on its block pool.
    void SetUp() override {
        Queues::SetUp();
        fpool = fpool_create(pool);
        list = flist_create(fpool);
    }
    // The reverse of SetUp: the list gives up its frames while their pool exists, and the block
    // pool goes last.
    void TearDown() override {
        flist_flush(list);
        flist_free(list);
        fpool_free(fpool);
        Queues::TearDown();
    }
    // Appends `bytes` as one frame. fputq takes the contents and leaves the queue itself, which
    // TearDown frees. A failed ASSERT here ends only this helper, not the calling test.
    void putFrame(const std::string& bytes) {
        CLIST* q = make();
        qwrite(q, bytes.data(), static_cast<std::int32_t>(bytes.size()));
        ASSERT_EQ(fputq(list, q), 0);
        EXPECT_EQ(q->cc, 0);
    }
    FPOOL* fpool = nullptr;
    FLIST* list = nullptr;
};

TEST_F(Frames, PoolHandsOutTheLastFrameFirstAnd64AtMost) {
    CLIST* empty = make();
    ASSERT_EQ(fputq(list, empty), 0); // an empty queue still takes a frame
    EXPECT_EQ(list->head, &fpool->frames[FPOOL_FRAMES - 1]);
    // One queue can be used for all 64 frames, since each call takes its contents and not the
    // queue.
    for (int i = 1; i < FPOOL_FRAMES; ++i)
        ASSERT_EQ(fputq(list, empty), 0);
    // Gives the refused call something it could lose.
    qputc(empty, 'k');
    EXPECT_EQ(fputq(list, empty), -1);
    EXPECT_EQ(empty->cc, 1); // the queue keeps its bytes
    EXPECT_EQ(flist_count(list), FPOOL_FRAMES);
    EXPECT_EQ(list->total, 0);
}

TEST_F(Frames, ReadSpansFramesAndLeavesTheRestAtTheHead) {
    putFrame("abcd");
    putFrame("efghijkl");
    EXPECT_EQ(list->total, 12);
    char buf[10];
    // Ten bytes take all of "abcd" and six of the next frame, so one frame returns to its pool and
    // "kl" stays at the head.
    EXPECT_EQ(flist_read(list, buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), "abcdefghij");
    EXPECT_EQ(flist_count(list), 1);
    EXPECT_EQ(list->head->queue->cc, 2);
    EXPECT_EQ(list->total, 2);
    EXPECT_EQ(fpool_count(fpool), FPOOL_FRAMES - 1);
}

TEST_F(Frames, GetqTakesWholeFramesInOrder) {
    putFrame("one");
    putFrame("three");
    CLIST* out = make();
    EXPECT_EQ(fgetq(out, list), 0);
    EXPECT_EQ(drain(out), "one");
    EXPECT_EQ(list->total, 5);
    EXPECT_EQ(fgetq(out, list), 0);
    EXPECT_EQ(drain(out), "three");
    EXPECT_EQ(fgetq(out, list), -1);
    EXPECT_EQ(list->tail, nullptr);
    EXPECT_EQ(fpool_count(fpool), FPOOL_FRAMES);
}

TEST_F(Frames, FlushReturnsFramesAndBlocksIncludingEmptyFrames) {
    // Two frames with a total of zero: a flush that stopped at total == 0 would leave them in the
    // list.
    putFrame("");
    putFrame("");
    flist_flush(list);
    EXPECT_EQ(flist_count(list), 0);
    EXPECT_EQ(fpool_count(fpool), FPOOL_FRAMES);
    putFrame(std::string(70, 'q'));
    putFrame("");
    flist_flush(list);
    EXPECT_EQ(list->total, 0);
    EXPECT_EQ(fpool_count(fpool), FPOOL_FRAMES);
    EXPECT_EQ(qpool_count(pool), QPOOL_BLOCKS);
}

TEST_F(Frames, GetqKeepsTheRestOfAFrameWhenTheTargetPoolRunsOut) {
    QPOOL* other = qpool_create();
    // Made with qcreate rather than make(), so TearDown does not know these queues and the test
    // must free them before `other`.
    CLIST* hog = qcreate(other);
    std::string filler((QPOOL_BLOCKS - 1) * CBLOCK_DATA, 'f');
    qwrite(hog, filler.data(), static_cast<std::int32_t>(filler.size()));
    CLIST* target = qcreate(other);
    putFrame(std::string(2 * CBLOCK_DATA, 'x'));
    // One block is free in the target pool, so half of the 64-byte frame moves. The rest stays as
    // a frame in the list, and the total drops only by what moved.
    EXPECT_EQ(fgetq(target, list), -1);
    EXPECT_EQ(target->cc, CBLOCK_DATA);
    ASSERT_EQ(flist_count(list), 1);
    EXPECT_EQ(list->total, CBLOCK_DATA);
    qflush(hog);
    qflush(target);
    qfree(hog);
    qfree(target);
    qpool_free(other);
}

TEST_F(Frames, FramePoolHandsOutUnlinkedFramesAndShowsTheRoomBehindThem) {
    EXPECT_EQ(fpool_room(fpool), QPOOL_BLOCKS * CBLOCK_DATA);
    QFRAME* f = fpool_get(fpool);
    EXPECT_EQ(f, &fpool->frames[FPOOL_FRAMES - 1]);
    EXPECT_EQ(f->next, nullptr);
    EXPECT_EQ(fpool_count(fpool), FPOOL_FRAMES - 1);
    qwrite(f->queue, "12345", 5); // the frame queues share the stream's block pool
    // Five bytes still cost a whole block, leaving 159 * 32 = 5088.
    EXPECT_EQ(fpool_room(fpool), (QPOOL_BLOCKS - 1) * CBLOCK_DATA); // seen from frame 62
    fpool_put(fpool, f);
    EXPECT_EQ(fpool_get(fpool), f); // back at the front
    qflush(f->queue);
    fpool_put(fpool, f);

    std::vector<QFRAME*> taken;
    while (QFRAME* g = fpool_get(fpool))
        taken.push_back(g);
    EXPECT_EQ(taken.size(), static_cast<std::size_t>(FPOOL_FRAMES));
    EXPECT_EQ(fpool_room(fpool), 0); // no frame, so nothing can be stored as one
    CLIST* q = make();
    EXPECT_EQ(fputq(list, q), -1);
    for (QFRAME* g : taken)
        fpool_put(fpool, g);
}

TEST_F(Frames, HeadAndTailOperationsKeepTheTotalAndTheOrder) {
    auto frame = [this](const std::string& bytes) {
        QFRAME* f = fpool_get(fpool);
        qwrite(f->queue, bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return f;
    };
    EXPECT_EQ(flist_gethead(list), nullptr);
    // The four calls give "", "a", "bb", "ccc" from head to tail, a total of 0 + 1 + 2 + 3 = 6.
    flist_puttail(list, frame("bb"));
    flist_pushhead(list, frame("a"));
    flist_puttail(list, frame("ccc"));
    flist_pushhead(list, frame("")); // an empty frame is a frame too
    EXPECT_EQ(fcheck(list, "t"), 6);
    EXPECT_EQ(flist_count(list), 4);

    QFRAME* empty = flist_gethead(list);
    EXPECT_EQ(empty->queue->cc, 0);
    EXPECT_EQ(empty->next, nullptr);
    fpool_put(fpool, empty);
    QFRAME* a = flist_gethead(list);
    EXPECT_EQ(fcheck(list, "t"), 5);
    // "a" moves from head to tail, which is why the read below gives "bbccca".
    flist_puttail(list, a);
    EXPECT_EQ(fcheck(list, "t"), 6);
    char buf[6];
    EXPECT_EQ(flist_read(list, buf, 6), 6);
    EXPECT_EQ(std::string(buf, 6), "bbccca");
    EXPECT_EQ(list->head, nullptr);
    EXPECT_EQ(list->tail, nullptr);
    EXPECT_EQ(fcheck(list, "t"), 0);
    EXPECT_EQ(fpool_count(fpool), FPOOL_FRAMES);
}

TEST_F(Frames, CheckReportsEachBrokenInvariant) {
    putFrame("abc");
    putFrame("de");
    QFRAME* first = list->head;
    struct Case {
        const char* expected;
        void (*breakIt)(FLIST*, QFRAME*);
    };
    // The frames hold 3 + 2 = 5 bytes, so a total of 4 is wrong, and with two frames the first
    // cannot be the tail.
    const Case cases[] = {
        {"fcheck(t): pointers wrong\n", [](FLIST* l, QFRAME*) { l->tail = nullptr; }},
        {"fcheck(t): pointers wrong\n", [](FLIST* l, QFRAME*) { l->head = nullptr; }},
        {"fcheck(t): fl->l != last\n", [](FLIST* l, QFRAME* f) { l->tail = f; }},
        {"fcheck(t): total != cc\n", [](FLIST* l, QFRAME*) { l->total = 4; }},
    };
    for (const Case& c : cases) {
        // Only the list header is damaged, so copying it is enough; the frames stay untouched.
        FLIST saved = *list;
        c.breakIt(list, first);
        EXPECT_EQ(panicText([this] { fcheck(list, "t"); }), c.expected);
        *list = saved;
    }
    EXPECT_EQ(fcheck(list, "t"), 5);
}

} // namespace
