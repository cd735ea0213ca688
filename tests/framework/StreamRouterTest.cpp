/*
 * Drives a StreamRouter over a stream in memory and checks both directions of its wire format.
 * Sending puts an encoded message behind eight bytes of magic, length, checksum and sequence
 * number. On the way in, poll() gathers bytes until one envelope is whole, receive() decodes it
 * and hands over the message, and dispatchOne() does both and routes the result. The sequence
 * counters live as long as the router, so each envelope fed by hand has to carry the number that
 * is due. After a framing or decoding error, later polls give -1.
 */
#include "framework/StreamRouter.h"
#include "framework/Dispatch.h"
#include "framework/Messages.h"
#include "framework/Port.h"

#include "MemoryByteStream.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using Strings = std::vector<std::string>;

namespace {

// Gives the message as it stands inside an envelope: kind, sender and receiver in two bytes each,
// then the body.
Bytes encodeMessage(const Message& m) {
    Block b(4096, nullptr);
    m.writeHeader(b);
    Message::writeBody(b, m);
    return blockBytes(b);
}

// An envelope built by hand: checksum over the message bytes, modulo 1023.
Bytes envelope(const Bytes& message, uint16_t seq, int magic = 0x7EAF, int length = -1) {
    // The magic and length parameters let a test write a false value into an envelope that is
    // otherwise correct; a negative length asks for the true one.
    int sum = 0;
    for (uint8_t c : message)
        sum = (sum + c) % 1023;
    // The length field counts the eight envelope bytes as well, so an empty message has length 8.
    if (length < 0) length = static_cast<int>(message.size()) + 8;
    Bytes out = {static_cast<uint8_t>(magic >> 8),  static_cast<uint8_t>(magic),
                 static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
                 static_cast<uint8_t>(sum >> 8),    static_cast<uint8_t>(sum),
                 static_cast<uint8_t>(seq >> 8),    static_cast<uint8_t>(seq)};
    out.insert(out.end(), message.begin(), message.end());
    return out;
}

// A greeting as the service would send it. The sequence number must be the one the router expects
// next, or 0 for a restart, and a receiver of 0 leaves the message unaddressed.
Bytes phello(uint16_t seq, const char* name = "sysop", int to = 0) {
    Phello m(1, String(name));
    m.setTo(Address(to));
    return envelope(encodeMessage(m), seq);
}

// The order of the members matters: the stream takes the address of the error list, and the router
// takes both. Destruction runs in reverse, so the router goes before the things it points to.
struct Fixture {
    ErrorList errors;
    MemoryByteStream stream{&errors};
    StreamRouter router{&stream, "C", &errors};
};

} // namespace

TEST(StreamRouter, EnvelopeOfAnAlarmFromOneToZero) {
    Fixture f;
    Malarm m;
    m.setFrom(Address(1));
    f.router.send(&m);
    ASSERT_EQ(f.stream.writes.size(), 1u);
    // The length 0x000E is 14: eight bytes of envelope and six of message header, as an alarm has
    // no body. The checksum is 0x03 + 0xEB + 0x01 = 239, which is 0x00EF, and the sequence starts
    // at 0.
    EXPECT_EQ(f.stream.writes[0], (Bytes{0x7E, 0xAF, 0x00, 0x0E, 0x00, 0xEF, 0x00, 0x00, 0x03, 0xEB,
                                         0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(f.router.sendSequence(), 1);
}

TEST(StreamRouter, EnvelopeOfADisperrorAndTheSecondSequence) {
    Fixture f;
    Recorder p;
    Port port(&f.router, &p);
    Mshow first;
    port.send(&first);
    Mdisperror m(String("Club created"), 5, 0);
    m.setFrom(Address(5));
    m.setTo(Address(3));
    f.router.send(&m);
    ASSERT_EQ(f.stream.writes.size(), 2u);
    // The length 0x0024 is 36: 8 of envelope, 6 of header, 2 for the text length, 12 of text and
    // two numbers of 4. The message bytes add up to 1404, and 1404 - 1023 = 381 gives the checksum
    // 0x017D. The sequence is 1 because the Mshow before it took 0.
    EXPECT_EQ(f.stream.writes[1], concat({{0x7E, 0xAF, 0x00, 0x24, 0x01, 0x7D, 0x00, 0x01, 0x13,
                                           0xD2, 0x00, 0x05, 0x00, 0x03, 0x00, 0x0C},
                                          textBytes("Club created"),
                                          {0, 0, 0, 5, 0, 0, 0, 0}}));
}

// The same envelope, whole or in pieces, gives the same message.
TEST(StreamRouter, AssemblesAnEnvelopeAtAnyArrivalRate) {
    Bytes wire = phello(0, "the greeting name", 0);
    // A rate of 8 stops exactly at the end of the envelope's own fields and 14 at the end of the
    // message header, while 7 and 9 cut on either side of the first boundary.
    for (size_t rate : {wire.size(), size_t(1), size_t(7), size_t(8), size_t(9), size_t(14)}) {
        Fixture f;
        f.stream.feed(wire);
        f.stream.perPoll = rate;
        int polls = 0;
        while (f.router.poll() == 0)
            ASSERT_LT(++polls, 1000);
        // Each poll takes at most rate bytes, so the number of polls is the size divided by the
        // rate, rounded up: 30 bytes at 7 a poll would take 5. The loop counts only the polls that
        // gave 0, hence the 1 added for the last.
        EXPECT_EQ(polls + 1, static_cast<int>((wire.size() + rate - 1) / rate)) << rate;
        std::unique_ptr<Message> m(f.router.receive());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(printed(*m), "Phello[0,0][1,the greeting name]");
        EXPECT_EQ(f.router.poll(), 0);
        EXPECT_EQ(f.errors.count(), 0);
    }
}

TEST(StreamRouter, SecondEnvelopeOfABurstWaitsInTheStream) {
    Fixture f;
    Bytes one = phello(0, "one"), two = phello(1, "two");
    f.stream.feed(concat({one, two}));
    EXPECT_EQ(f.router.poll(), 1);
    // The router reads no further than the end of the envelope in hand, so the second one is still
    // untouched in the stream.
    EXPECT_EQ(f.stream.incoming.size(), two.size());
    EXPECT_EQ(f.router.poll(), 1); // still the first
    std::unique_ptr<Message> m1(f.router.receive());
    // receive() does not read from the stream; without another poll there is nothing to hand over,
    // even though the second envelope is waiting.
    EXPECT_EQ(f.router.receive(), nullptr);
    EXPECT_EQ(f.router.poll(), 1);
    std::unique_ptr<Message> m2(f.router.receive());
    EXPECT_EQ(printed(*m1), "Phello[0,0][1,one]");
    EXPECT_EQ(printed(*m2), "Phello[0,0][1,two]");
}

TEST(StreamRouter, ReceivedSequenceZeroRestartsBothCounters) {
    Fixture f;
    Mshow out;
    f.router.send(&out);
    f.router.send(&out);
    EXPECT_EQ(f.router.sendSequence(), 2);
    // The first 0 takes the send counter from 2 back to 0. The second 0 comes where 3 was due and
    // is accepted as a fresh start by the peer, not recorded as an error. After the final 1 the
    // router expects 2.
    for (uint16_t seq : {0, 1, 2, 0, 1}) {
        f.stream.feed(phello(seq));
        ASSERT_EQ(f.router.poll(), 1) << seq;
        std::unique_ptr<Message> m(f.router.receive());
    }
    EXPECT_EQ(f.router.expectedSequence(), 2);
    EXPECT_EQ(f.router.sendSequence(), 0);
    f.router.send(&out);
    // Bytes 6 and 7 of an envelope are the sequence number, high byte first.
    EXPECT_EQ(f.stream.writes.back()[7], 0);
    EXPECT_EQ(f.errors.count(), 0);
}

TEST(StreamRouter, SequencesWrapThroughZero) {
    ErrorList errors;
    MemoryByteStream a(&errors), b(&errors);
    a.peer = &b;
    StreamRouter sender(&a, "S", &errors, StreamRouter::isServiceKind);
    StreamRouter receiver(&b, "C", &errors);
    Pnowplay m;
    // 65537 messages use the sequence numbers 0 to 65535 and then 0 again, so both counters finish
    // at 1.
    for (int i = 0; i < 65537; ++i) {
        sender.send(&m);
        ASSERT_EQ(receiver.poll(), 1) << i;
        delete receiver.receive();
        if (i == 65535) {
            EXPECT_EQ(a.writes.back()[6], 0xFF);
            EXPECT_EQ(a.writes.back()[7], 0xFF);
        }
        // Dropping the captured envelope each round keeps 65537 of them from piling up.
        a.writes.clear();
    }
    EXPECT_EQ(sender.sendSequence(), 1);
    EXPECT_EQ(receiver.expectedSequence(), 1);
    EXPECT_EQ(errors.count(), 0);
}

// Each framing error is recorded once; afterwards poll gives -1 although
// good bytes keep arriving.
TEST(StreamRouter, FramingErrorsStopTheRouter) {
    Bytes good = encodeMessage(Phello(1, String("x")));
    Bytes badSum = envelope(good, 0);
    // Byte 5 is the low half of the checksum; the message itself stays intact.
    badSum[5] ^= 1;
    // The largest envelope the router sends is 2098 bytes, so 2099 is one too many, and 7 is less
    // than the envelope's own eight. Those lengths are refused from the field alone, without
    // waiting for the missing bytes. Lengths 8 and 13 pass that test but leave 0 and 5 bytes for a
    // message header that needs 6.
    struct Case {
        const char* what;
        Bytes wire;
        Strings errors;
        uint8_t kind;
    } cases[] = {
        {"magic", envelope(good, 0, 0x7EAE), {"bad message (magic)"}, ErrComms},
        {"sequence",
         concat({envelope(good, 0), envelope(good, 2)}),
         {"bad message (sequence)"},
         ErrComms},
        {"checksum", badSum, {"bad message (crc)"}, ErrComms},
        {"length 2099", envelope(good, 0, 0x7EAF, 2099), {"buffer full"}, ErrBuffer},
        {"length 7", envelope(good, 0, 0x7EAF, 7), {"buffer full"}, ErrBuffer},
        {"length 65535", envelope(good, 0, 0x7EAF, 0xFFFF), {"buffer full"}, ErrBuffer},
        {"length 8", envelope({}, 0, 0x7EAF, 8), {"bad message (length)"}, ErrComms},
        {"length 13", envelope({1, 2, 3, 4, 5}, 0), {"bad message (length)"}, ErrComms},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.stream.feed(c.wire);
        int result = 0;
        // The sequence case starts with a good envelope, so a message that arrives is discarded
        // and polling goes on until the bad one is met.
        for (int i = 0; i < 3 && result == 0; ++i) {
            result = f.router.poll();
            if (result > 0) {
                delete f.router.receive();
                result = 0;
            }
        }
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_EQ(errorTexts(f.errors), c.errors) << c.what;
        EXPECT_EQ(f.errors.record(0)->kind, c.kind) << c.what;
        f.stream.feed(phello(1));
        EXPECT_EQ(f.router.poll(), -1) << c.what;
        EXPECT_EQ(f.router.wait(0), nullptr);
        EXPECT_EQ(f.errors.count(), static_cast<int32_t>(c.errors.size())) << c.what;
    }
}

TEST(StreamRouter, StreamFailures) {
    {
        Fixture f;
        f.stream.feed(phello(0));
        f.stream.forcedRead = -1;
        EXPECT_EQ(f.router.poll(), -1);
        EXPECT_EQ(errorTexts(f.errors), Strings{"read failed"});
    }
    {
        Fixture f;
        f.stream.feed(phello(0));
        f.stream.perPoll = 4;
        f.stream.forcedRead = 6; // more than the 4 asked for
        EXPECT_EQ(f.router.poll(), -1);
        EXPECT_EQ(errorTexts(f.errors), Strings{"read overflow"});
    }
    {
        // Bytes reported but none read: the end of the stream, not a spin.
        Fixture f;
        f.stream.feed(phello(0));
        f.stream.forcedRead = 0;
        EXPECT_EQ(f.router.poll(), -1);
        // One read that brings nothing is enough to stop. The end of a stream is not an error, so
        // the list stays empty and eof() tells the caller why.
        EXPECT_EQ(f.stream.reads, 1);
        EXPECT_EQ(f.errors.count(), 0);
        EXPECT_EQ(f.router.eof(), 1);
    }
    {
        Fixture f;
        f.stream.forcedAvailable = -1;
        EXPECT_EQ(f.router.poll(), -1);
        EXPECT_EQ(f.errors.count(), 0);
    }
}

TEST(StreamRouter, OnlyServiceKindsAreAcceptedFromTheService) {
    Fixture f;
    Mdisperror forged(String("x"), 1, 1);
    forged.setTo(Address(1));
    f.stream.feed(envelope(encodeMessage(forged), 0));
    // The envelope is well formed, so poll() accepts it; the kind is checked when receive()
    // decodes the message.
    ASSERT_EQ(f.router.poll(), 1);
    std::unique_ptr<Message> m(f.router.receive());
    ASSERT_NE(m, nullptr);
    // A refused kind comes out as an Munknown that keeps its receiver, and the error recorded with
    // it stops further polls.
    EXPECT_EQ(m->kind(), Munknown::Kind);
    EXPECT_EQ(m->to().value(), 1);
    EXPECT_EQ(errorTexts(f.errors), Strings{"unknown message"});
    EXPECT_EQ(f.router.poll(), -1);
    EXPECT_TRUE(StreamRouter::isServiceKind(P2A::Kind));
    EXPECT_FALSE(StreamRouter::isServiceKind(A2P::Kind));
    EXPECT_TRUE(StreamRouter::isClientKind(A2P::Kind));
    EXPECT_FALSE(StreamRouter::isClientKind(Anext::Kind));
}

// Every kind each side may send reaches the other side field for field.
TEST(StreamRouter, BothDirectionsCarryTheirKinds) {
    // Each side has its own error list, so a failure shows which router met it.
    ErrorList clientErrors, serviceErrors;
    MemoryByteStream toService(&clientErrors), toClient(&serviceErrors);
    toService.peer = &toClient;
    toClient.peer = &toService;
    StreamRouter client(&toService, "C", &clientErrors);
    // The last argument tells which kinds a router accepts. The client leaves it out and takes the
    // service's kinds; the service's router has to be told to take the client's.
    StreamRouter service(&toClient, "S", &serviceErrors, StreamRouter::isClientKind);
    // What one router writes arrives on the other's stream.
    std::vector<std::unique_ptr<Message>> fromClient, fromService;
    fromClient.emplace_back(new Cdisconnect);
    fromClient.emplace_back(new Clogin_begin(String(""), String(""), String("7"), String("")));
    fromClient.emplace_back(new Chello);
    fromClient.emplace_back(new Clogin(String("NICK")));
    fromClient.emplace_back(new Cplay(3, 4, 'N'));
    fromClient.emplace_back(new CrequestChunk(String("/news.htm"), 2));
    fromClient.emplace_back(new CsubmitForm(String("/cgi/vote"), String("a=1")));
    fromClient.emplace_back(new A2P(DataBlock("\x10\x20", 2), 2));
    fromService.emplace_back(new Pdisconnect(String("bye")));
    fromService.emplace_back(new Plogin_ack(1, 820000000));
    fromService.emplace_back(new Plogin_nak(String("busy")));
    fromService.emplace_back(new Phello(0, String("sysop")));
    fromService.emplace_back(new Pnowplay);
    fromService.emplace_back(new PloadChunk(0, DataBlock("<p>", 3), 3));
    fromService.emplace_back(new PloadFile(String("a.txt"), DataBlock("x", 1), 1));
    fromService.emplace_back(new P2A(DataBlock("\x18", 1), 1));
    for (auto& m : fromClient) {
        client.send(m.get());
        ASSERT_EQ(service.poll(), 1) << m->kind();
        std::unique_ptr<Message> got(service.receive());
        EXPECT_EQ(printed(*got), printed(*m));
    }
    for (auto& m : fromService) {
        service.send(m.get());
        ASSERT_EQ(client.poll(), 1) << m->kind();
        std::unique_ptr<Message> got(client.receive());
        EXPECT_EQ(printed(*got), printed(*m));
    }
    EXPECT_EQ(clientErrors.count(), 0);
    EXPECT_EQ(serviceErrors.count(), 0);
}

TEST(StreamRouter, BodyThatFailsToDecodeIsNotDelivered) {
    Fixture f;
    Recorder root("root");
    f.router.setDefault(&root);
    // A PloadChunk whose block claims 100 bytes and carries 2.
    Bytes message = {0x0B, 0xBB, 0, 0, 0, 0, 0, 0, 0, 1, 0, 100, 'a', 'b'};
    f.stream.feed(envelope(message, 0));
    dispatchOne(&f.router);
    EXPECT_TRUE(root.got.empty());
    // The block runs out of bytes, and so does the number that follows it, so the same error is
    // recorded twice. The envelope was sound, which is why the fault appears at decoding and not
    // as a framing error.
    EXPECT_EQ(errorTexts(f.errors), (Strings{"read underflow", "read underflow"}));
    EXPECT_EQ(f.router.poll(), -1);
}

TEST(StreamRouter, MessageTooLargeIsNotSent) {
    Fixture f;
    auto file = [](int n) {
        DataBlock d;
        d.resize(n);
        return AloadFile(String(), d, n);
    };
    // The 2090 bytes are 6 of header, 2 for the length of the empty name, 2 for the length of the
    // block, 2076 of data and 4 for the final number. The envelope brings them to 2098.
    AloadFile fits = file(2076); // 2090 bytes of header and body
    f.router.send(&fits);
    ASSERT_EQ(f.stream.writes.size(), 1u);
    EXPECT_EQ(f.stream.writes[0].size(), 2098u);
    EXPECT_EQ(f.errors.count(), 0);
    AloadFile tooBig = file(2077);
    f.router.send(&tooBig);
    EXPECT_EQ(f.stream.writes.size(), 1u);
    // A refused message uses up no sequence number. Otherwise the next one would go out as 2 and
    // the peer would see a gap.
    EXPECT_EQ(f.router.sendSequence(), 1);
    EXPECT_EQ(errorTexts(f.errors), Strings{"write overflow"});
    Mshow small;
    f.router.send(&small); // sending still works after an error
    ASSERT_EQ(f.stream.writes.size(), 2u);
    EXPECT_EQ(f.stream.writes[1][7], 1);
}

TEST(StreamRouter, FailedWriteIsRecordedAndTraced) {
    Fixture f;
    f.stream.forcedWrite = -1;
    TraceCapture trace;
    Cdisconnect m;
    f.router.send(&m);
    EXPECT_EQ(errorTexts(f.errors), Strings{"write failed"});
    EXPECT_EQ(f.errors.record(0)->kind, ErrComms);
    // The trace line appears even though the write failed, so a trace shows what was attempted,
    // not what arrived.
    EXPECT_EQ(trace.text(), "C<<Cdisconnect[0,0][]\n");
}

TEST(StreamRouter, WaitPollsUntilSomethingArrives) {
    Fixture f;
    int calls = 0;
    f.stream.onWait = [&] {
        // The first call returns 1 without feeding anything, so wait() must poll, find nothing and
        // wait again instead of giving up.
        if (++calls == 2) f.stream.feed(phello(0, "late"));
        return 1;
    };
    std::unique_ptr<Message> m(f.router.wait(5));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(printed(*m), "Phello[0,0][1,late]");
    // A wait result of 0 means that nothing came in time and gives null without an error. A result
    // of -1 gives null as well, but is recorded.
    f.stream.onWait = [] { return 0; };
    EXPECT_EQ(f.router.wait(0), nullptr);
    f.stream.onWait = [] { return -1; };
    EXPECT_EQ(f.router.wait(0), nullptr);
    EXPECT_EQ(errorTexts(f.errors), Strings{"error while waiting"});
    EXPECT_EQ(f.router.handle(), -1);
}

TEST(StreamRouter, PeerMessagesAreRouted) {
    Fixture f;
    Recorder root("root"), session("session"), player("player");
    f.router.setDefault(&root);
    auto ps = std::make_unique<Port>(&f.router, &session);
    auto pp = std::make_unique<Port>(&f.router, &player);
    // The unaddressed "a" goes to the player, the newest port; "b" goes to address 1, the session;
    // "c" is for 7, which has no port, and is dropped.
    f.stream.feed(concat({phello(0, "a"), phello(1, "b", 1), phello(2, "c", 7)}));
    for (int i = 0; i < 3; ++i)
        dispatchOne(&f.router);
    EXPECT_EQ(player.got.size(), 1u);
    EXPECT_EQ(session.got.size(), 1u);
    pp.reset();
    ps.reset();
    // The sequence number is 3 because the dropped message was counted too. With both ports
    // closed, the default process is next in line.
    f.stream.feed(phello(3, "d"));
    dispatchOne(&f.router);
    EXPECT_EQ(root.got.size(), 1u);
}
