/*
 * Checks the registry that gives records positive integer handles and turns a handle back into a
 * typed pointer. A handle stands for one registered record: asking again gives the same number,
 * and once it is released the number resolves to null.
 */
#include "framework/RecordHandle.h"

#include <gtest/gtest.h>

namespace {
struct Proposal {
    int id;
};
struct Player {
    int id;
};
} // namespace

TEST(RecordHandle, StaleHandlesResolveToNull) {
    int32_t before = recordHandleCount();
    auto* p = new Proposal{7};
    int32_t h = recordHandle(p);
    EXPECT_GT(h, 0);
    EXPECT_EQ(recordHandle(p), h); // same record, same handle
    EXPECT_EQ(recordFromHandle<Proposal>(h), p);
    EXPECT_EQ(recordFromHandle<Player>(h), nullptr);
    releaseRecord(p);
    delete p;
    EXPECT_EQ(recordFromHandle<Proposal>(h), nullptr);
    auto* q = new Proposal{8};
    int32_t h2 = recordHandle(q);
    EXPECT_GT(h2, h); // never reused, even for memory at the same address
    EXPECT_EQ(recordFromHandle<Proposal>(h), nullptr);
    releaseRecordHandle(h2);
    EXPECT_EQ(recordFromHandle<Proposal>(h2), nullptr);
    delete q;
    EXPECT_EQ(recordHandle<Proposal>(nullptr), 0);
    EXPECT_EQ(recordFromHandle<Proposal>(0), nullptr);
    EXPECT_EQ(recordFromHandle<Proposal>(-5), nullptr);
    // The failed lookups and the null record left no entries behind.
    EXPECT_EQ(recordHandleCount(), before);
}

TEST(RecordHandle, MemoryReusedForAnotherTypeGetsANewHandle) {
    alignas(8) unsigned char storage[16];
    auto* a = new (storage) Proposal{1};
    int32_t ha = recordHandle(a);
    // The Player takes over the Proposal's address with no releaseRecord between them, so the
    // address alone cannot identify a record; its type has to count too.
    auto* b = new (storage) Player{2};
    int32_t hb = recordHandle(b);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(recordFromHandle<Proposal>(ha), nullptr);
    EXPECT_EQ(recordFromHandle<Player>(hb), b);
    releaseRecord(b);
}
