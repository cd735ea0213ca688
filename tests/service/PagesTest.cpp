// Page chunks, forms and downloaded files.

#include "ApiFixture.h"

#include "service/PageTraffic.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds what one handler call received. A null pointer and an empty block both leave data as "",
// so null records which of the two came.
struct Chunk {
    std::int32_t number;
    std::string data;
    bool null;
};

std::vector<Chunk> chunks;

int collect(std::int32_t number, const std::uint8_t* data, std::int32_t length) {
    // The bytes carry no terminator, so the string is built from pointer and length. With a null
    // pointer the length is not used at all.
    chunks.push_back({number, data ? std::string(reinterpret_cast<const char*>(data), length) : "",
                      data == nullptr});
    return 0;
}

} // namespace

class PagesTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        // chunks is a global and outlives the fixture object, so without this a test would also
        // count the chunks of the test before it.
        chunks.clear();
        setChunkHandler(collect);
    }

    // length is what the message claims and may differ from the size of data, which lets a test
    // send the two in disagreement. The chunk is only put on the line here; the handler sees it
    // once the client is pumped.
    void sendChunk(std::int32_t number, const std::string& data, std::int32_t length) {
        PloadChunk m{number, DataBlock(data.data(), std::int32_t(data.size())), length};
        service.send(m);
    }
};

TEST_F(PagesTest, ChunksOfARequestedPageReachTheHandler) {
    EXPECT_EQ(pxRequestChunk("http:///welcome.htm", 0), -1); // not connected
    // The refused request must leave nothing queued, or it would go out after the later login.
    EXPECT_EQ(routerU->poll(), 0);
    login();
    service.onMessage = [this](Message& m) {
        auto* c = dynamic_cast<CrequestChunk*>(&m);
        // Returning false hands other messages back to the scripted service, which then gives its
        // built-in answer.
        if (!c) return false;
        EXPECT_STREQ(c->url.text(), "http:///welcome.htm");
        sendChunk(c->chunk, "<html>", 6);
        sendChunk(c->chunk, "</html>", 7);
        // An empty block of length 0 reaches the handler as a null pointer, the third entry
        // checked below.
        sendChunk(c->chunk, "", 0);
        return true;
    };
    ASSERT_EQ(pxRequestChunk("http:///welcome.htm", 3), 0);
    pump(6);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].number, 3);
    EXPECT_EQ(chunks[0].data, "<html>");
    EXPECT_EQ(chunks[1].data, "</html>");
    EXPECT_TRUE(chunks[2].null);
}

TEST_F(PagesTest, ChunkLengthIsCutToTheDataThatCame) {
    login();
    // The first chunk claims 1000 bytes but brings 10, so the handler gets 10. The second claims
    // -5 and arrives as null data, although three bytes came with it.
    sendChunk(1, "0123456789", 1000);
    sendChunk(1, "abc", -5);
    pump(4);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].data, "0123456789");
    EXPECT_TRUE(chunks[1].null);
}

// Sends one chunk in each of three connection states. Each is pumped through before the next state
// is entered, so the process of that state has to pass it on; the joined text "spr" proves both
// arrival and order.
TEST_F(PagesTest, ChunksPassThroughEveryDeepProcess) {
    connect(); // Session only
    sendChunk(4, "s", 1);
    pump(2);
    ASSERT_EQ(pxLogin("ann", "pw", nullptr), 0); // Player
    sendChunk(4, "p", 1);
    pump(2);
    lockIn(9); // Room
    sendChunk(4, "r", 1);
    pump(2);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].data + chunks[1].data + chunks[2].data, "spr");
}

TEST_F(PagesTest, ChunkRegistryKeepsTheFirstNumber) {
    registerChunk("http:///a.htm", 5);
    // Registering the same URL again changes nothing: 5 stays and 9 is ignored. The lookup
    // compares case, so "A.htm" is unknown and gives -1.
    registerChunk("http:///a.htm", 9);
    EXPECT_EQ(findChunk("http:///a.htm"), 5);
    EXPECT_EQ(findChunk("http:///A.htm"), -1);
    EXPECT_EQ(findChunk("http:///never.htm"), -1);
    // Delivery reports -1 while no handler is set. The same call gives 0 once collect is back,
    // even with null data.
    setChunkHandler(nullptr);
    EXPECT_EQ(deliverChunk(1, nullptr, 0), -1);
    setChunkHandler(collect);
    EXPECT_EQ(deliverChunk(1, nullptr, 0), 0);
}

TEST_F(PagesTest, FormIsAnnouncedThenSent) {
    EXPECT_EQ(pxSubmitForm("go", "a=1\n"), -1);
    EXPECT_EQ(routerA->poll(), 0);
    login();
    ASSERT_EQ(pxSubmitForm("/cgi/news", "topic=chess\nname=ann\n"), 0);
    // The request still waits in routerU at this point, while the announcement can already be
    // taken from routerA. Only the pump below turns the request into a CsubmitForm on the line.
    EXPECT_EQ(routerU->poll(), 1);
    auto announce = takeA();
    ASSERT_TRUE(announce);
    EXPECT_EQ(announce->kind(), AsubmitForm::Kind);
    pump(2);
    // The extra step lets the service read what the last pump round wrote.
    service.step();
    auto* form = dynamic_cast<CsubmitForm*>(service.received.back().get());
    ASSERT_TRUE(form);
    EXPECT_STREQ(form->action.text(), "/cgi/news");
    EXPECT_STREQ(form->data.text(), "topic=chess\nname=ann\n");
}

TEST_F(PagesTest, FormTooLongForOneMessageIsRefused) {
    login();
    std::string action = "/cgi/post";
    // Exactly what one envelope takes: it arrives whole.
    std::string fits(std::size_t(kMaxFormText) - action.size(), 'd');
    ASSERT_EQ(pxSubmitForm(action.c_str(), fits.c_str()), 0);
    drainA();
    pump(2);
    service.step();
    auto* form = dynamic_cast<CsubmitForm*>(service.received.back().get());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->data.length(), std::int32_t(fits.size()));

    // Tries one character over the limit and a far longer form.
    for (std::size_t size : {fits.size() + 1, std::size_t(8191)}) {
        std::string data(size, 'x');
        EXPECT_EQ(pxSubmitForm(action.c_str(), data.c_str()), -1);
        EXPECT_EQ(apiErrorText, apiFormTooLong);
        // Both routers are empty, so the length is checked before the form is announced or queued.
        // An announcement without its form would otherwise be left behind.
        EXPECT_EQ(routerA->poll(), 0);
        EXPECT_EQ(routerU->poll(), 0);
    }
    // The API's routers and the connection still work.
    EXPECT_EQ(apiErrors.lastCode(), 0);
    EXPECT_EQ(root->errors.lastCode(), 0);
    EXPECT_EQ(pxSubmitForm("a", "b"), 0);
    std::string url(3000, 'u');
    EXPECT_EQ(pxRequestChunk(url.c_str(), 1), -1);
    EXPECT_EQ(apiErrorText, apiUrlTooLong);
    EXPECT_EQ(apiErrors.lastCode(), 0);
}

TEST_F(PagesTest, DownloadedFilesOnlyUnderAPlainName) {
    captureTrace();
    login();
    struct Case {
        const char* name;
        bool passed;
    };
    // Letters, digits, '_', '-' and inner dots pass. A slash, backslash, colon, space or leading
    // dot is enough to refuse a name, and so is an empty one.
    const Case cases[] = {
        {"news.txt", true},
        {"Game_2-patch.zip", true},
        {"../autoexec.bat", false},
        {"/etc/passwd", false},
        {"dir\\file.txt", false},
        {"C:evil.exe", false},
        {".profile", false},
        {"", false},
        {"a b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Claims 100 bytes but carries 3; a passed file must report 3.
        PloadFile f{String(c.name), DataBlock("abc", 3), 100};
        service.send(f);
        pump(2);
        auto m = takeA();
        if (c.passed) {
            ASSERT_TRUE(m);
            ASSERT_EQ(m->kind(), AloadFile::Kind);
            auto* a = static_cast<AloadFile*>(m.get());
            EXPECT_STREQ(a->name.text(), c.name);
            EXPECT_EQ(a->length, 3); // cut to the data
            EXPECT_EQ(a->data.length(), 3);
        } else {
            EXPECT_FALSE(m);
        }
    }
    EXPECT_NE(traceText().find("dropped file with unsafe name '../autoexec.bat'"),
              std::string::npos);
    // The end of a file that is not written still ends the download, nameless.
    PloadFile unsafeEnd{String("../autoexec.bat"), DataBlock(), 0};
    service.send(unsafeEnd);
    auto nameless = expectAnswer<AloadFile>();
    ASSERT_TRUE(nameless);
    EXPECT_STREQ(nameless->name.text(), "");
    EXPECT_EQ(nameless->length, 0);
    PloadFile end{String("news.txt"), DataBlock(), 0};
    service.send(end);
    auto last = expectAnswer<AloadFile>();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->length, 0);
}

TEST(PlainFileName, Table) {
    EXPECT_TRUE(isPlainFileName("NEWS.HTM"));
    EXPECT_TRUE(isPlainFileName("a.b.c"));
    EXPECT_FALSE(isPlainFileName(nullptr));
    EXPECT_FALSE(isPlainFileName("..."));
    EXPECT_FALSE(isPlainFileName("a/b"));
    EXPECT_FALSE(isPlainFileName("a\tb"));
    // The hex escape ends at 't', which is no hex digit, so the name is three bytes: 0xE9, 't',
    // 0xE9. Bytes above 127 are refused.
    EXPECT_FALSE(isPlainFileName("\xe9t\xe9"));
}
