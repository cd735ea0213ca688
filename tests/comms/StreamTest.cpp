/*
 * Tests the stream as a stack of modules over a fixed head module: pushing and popping, passing a
 * call down to the module below, and the panic when a slot is missing. Small modules built here
 * supply the stack, held by ModuleHolder objects that keep the records when the stream lets them
 * go. Panics are observed in three ways: thrown as a Panic under PanicTrap, collected in reports
 * by a hook that returns, or as the exit status of a child process.
 */
#include "CommsTestSupport.h"
#include "comms/ModuleHolder.h"
#include "comms/StreamHandle.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> reports;

// Unlike a trap that throws, this hook returns, so the slot that panicked goes on and its return
// value can be checked too. Messages longer than 255 characters would be cut.
void recordingPanic(const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    reports.emplace_back(text);
}

// A module that does nothing but link itself, for stacking tests.
StreamModule* plainModule() {
    StreamModule* m = newModuleRecord();
    m->push = [](StreamModule* self, StreamHead* s) -> std::int32_t {
        // The small allocation gives the pop something to release. Setting priv to null afterwards
        // leaves a trace that the pop really ran, which a later test relies on.
        self->priv = clistAlloc(4);
        linkModule(self, s);
        return 0;
    };
    m->pop = [](StreamModule* self, StreamHead* s) -> std::int32_t {
        unlinkModule(self, s);
        clistFree(self->priv);
        self->priv = nullptr;
        return 0;
    };
    return m;
}

// A module with the linking alone and no other slot.
StreamModule* linkOnlyModule() {
    StreamModule* m = newModuleRecord();
    m->push = pushLinkOnly;
    m->pop = popLinkOnly;
    return m;
}

TEST(Stream, NewStreamHoldsOnlyTheHeadModuleWithItsPool) {
    StreamHandle h;
    StreamHead* s = h.head();
    ASSERT_NE(s->top, nullptr);
    EXPECT_EQ(s->top->below, nullptr);
    EXPECT_EQ(s->top->magic, STREAM_MODULE_MAGIC);
    EXPECT_EQ(s->top->stream, s);
    ASSERT_NE(s->pool, nullptr);
    // A fresh pool has all its blocks free, so the count equals the full size.
    EXPECT_EQ(qpool_count(s->pool), QPOOL_BLOCKS);
    EXPECT_EQ(h.open(), 0);
    EXPECT_EQ(h.poll(), 0);
    EXPECT_EQ(h.close(), 0);
    EXPECT_EQ(h.handle(), -1);
}

TEST(Stream, HeadModuleRefusesDataOperationsByName) {
    PanicTrap trap;
    StreamHandle h;
    char buf[4];
    struct Case {
        const char* slot;
        std::int32_t (*call)(StreamHandle&, char*);
    };
    const Case cases[] = {
        {"read", [](StreamHandle& s, char* b) { return s.read(b, 4); }},
        {"write", [](StreamHandle& s, char* b) { return s.write(b, 4); }},
        {"wait", [](StreamHandle& s, char*) { return s.wait(1); }},
        {"connect", [](StreamHandle& s, char*) { return s.connect(); }},
        {"disconnect", [](StreamHandle& s, char*) { return s.disconnect(); }},
        {"dgram", [](StreamHandle& s, char*) { return s.dgram(1); }},
    };
    for (const Case& c : cases) {
        try {
            // With the trap in place the call should leave by an exception. Reaching the next line
            // means that the slot returned normally, which is reported under the slot's name.
            c.call(h, buf);
            ADD_FAILURE() << c.slot;
        } catch (const Panic& p) {
            EXPECT_EQ(std::string(p.what()),
                      std::string("bad `") + c.slot + "' function in stream\n");
        }
    }
}

// These slots report a panic as well, but they have an answer for when the hook returns: 0 for
// nread and eof, -1 for listen, prod and readq.
TEST(Stream, HeadModuleReportsNreadAndEofButAnswersZero) {
    reports.clear();
    clist_set_panic(&recordingPanic);
    {
        StreamHandle h;
        StreamModule* head = h.head()->top;
        EXPECT_EQ(h.nread(), 0);
        EXPECT_EQ(head->eof(head), 0);
        EXPECT_EQ(head->listen(head, 0), -1);
        EXPECT_EQ(head->prod(head), -1);
        EXPECT_EQ(head->readq(head, nullptr), -1);
    }
    clist_default_hooks();
    const std::vector<std::string> expected = {
        "bad `nread' function in stream\n", "bad `eof' function in stream\n",
        "bad `listen' function in stream\n", "bad `prod' function in stream\n",
        "bad `readq' function in stream\n"};
    EXPECT_EQ(reports, expected);
}

TEST(Stream, PassingASlotDownToAModuleWithoutItPanicsByName) {
    PanicTrap trap;
    StreamHandle h;
    // The first module pushed ends up below the second. The calls are made on the upper one and
    // look for the slot in the lower one, which has push and pop alone.
    ModuleHolder bare(&linkOnlyModule), top(&linkOnlyModule);
    ASSERT_EQ(h.push(bare), 0);
    ASSERT_EQ(h.push(top), 0);
    StreamModule* m = top.module();
    char buf[4] = {};
    struct Case {
        const char* slot;
        std::function<std::int32_t()> call;
    };
    const Case cases[] = {
        {"open", [&] { return belowOpen(m); }},
        {"close", [&] { return belowClose(m); }},
        {"read", [&] { return belowRead(m, buf, 4); }},
        {"readq", [&] { return belowReadq(m, nullptr); }},
        {"write", [&] { return belowWrite(m, buf, 4); }},
        {"writev", [&] { return belowWritev(m, nullptr, 0); }},
        {"poll", [&] { return belowPoll(m); }},
        {"nread", [&] { return belowNread(m); }},
        {"eof", [&] { return belowEof(m); }},
        {"listen", [&] { return belowListen(m, 0); }},
        {"connect", [&] { return belowConnect(m); }},
        {"disconnect", [&] { return belowDisconnect(m); }},
        {"prod", [&] { return belowProd(m); }},
        {"wait", [&] { return belowWait(m, 1); }},
        {"block", [&] { return belowBlock(m, 1); }},
        {"txroom", [&] { return belowTxroom(m); }},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.slot;
        } catch (const Panic& p) {
            EXPECT_EQ(std::string(p.what()),
                      std::string("bad `") + c.slot + "' function in stream\n");
        }
    }
    // With the flag at 0 the open is passed down and panics on the missing slot, and the flag must
    // not be left marked as open.
    std::int32_t flags = 0;
    EXPECT_THROW(openAbove(m, flags), Panic);
    EXPECT_EQ(flags, 0);
    flags = 1;
    EXPECT_EQ(openAbove(m, flags), -1); // open already: the module below is not asked
    // Both modules still come off after all these panics, since popping needs no other slot.
    EXPECT_EQ(h.pop(), 0);
    EXPECT_EQ(h.pop(), 0);
}

TEST(Stream, PushingAHeadModuleOntoAStreamPanics) {
    PanicTrap trap;
    StreamHandle h;
    StreamModule* second = headModule();
    EXPECT_THROW(h.push(second), Panic);
    // The refused push did not take the record over, so the test frees it itself.
    clistFree(second);
}

TEST(Stream, DefaultPanicOnAMissingSlotEndsWithStatusOne) {
    // The statement runs in a child process, because the default panic ends the program. Error
    // output is sent to stderr there, since that is the stream the expected text is matched
    // against.
    EXPECT_EXIT(
        {
            setErrorOutput(stderr);
            StreamHandle h;
            char b[1];
            h.read(b, 1);
        },
        ::testing::ExitedWithCode(1), "bad `read' function in stream");
}

TEST(Stream, PushThreePopThreeKeepsTheHeadAndPool) {
    StreamHandle h;
    StreamModule* head = h.head()->top;
    ModuleHolder a(&plainModule), b(&plainModule), c(&plainModule);
    EXPECT_EQ(h.push(a), 0);
    EXPECT_EQ(h.push(b), 0);
    EXPECT_EQ(h.push(c), 0);
    EXPECT_EQ(h.head()->top, c.module());
    EXPECT_EQ(c.module()->below, b.module());
    EXPECT_EQ(b.module()->below, a.module());
    // Each push goes on top, so the chain from the top reads c, b, a, head, and the pops take them
    // off in that order.
    EXPECT_EQ(a.module()->below, head);
    EXPECT_TRUE(moduleOnStream(h.head(), a.module()));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.pop(), 0);
    EXPECT_EQ(h.head()->top, head);
    EXPECT_NE(h.head()->pool, nullptr);
    EXPECT_EQ(a.stream(), nullptr);
    EXPECT_FALSE(moduleOnStream(h.head(), a.module()));
}

TEST(Stream, DeletingAStreamWithModulesLeftPopsThemAll) {
    // A start that failed half way leaves modules pushed; their holders still own the records.
    // Under ASan this shows neither a leak nor a double free.
    ModuleHolder a(&plainModule), b(&plainModule);
    {
        StreamHandle h;
        h.push(a);
        h.push(b);
    }
    EXPECT_EQ(a.stream(), nullptr);
    EXPECT_EQ(b.stream(), nullptr);
    // The null priv shows that the module's own pop slot was called, not merely that it was
    // unlinked.
    EXPECT_EQ(a.module()->priv, nullptr);
}

} // namespace
