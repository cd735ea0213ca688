// Pages and downloads from the page root.

#include "ServiceFixture.h"

#include "matchmaker/Pages.h"

#include <filesystem>
#include <fstream>

namespace mmtest {
namespace {

namespace fs = std::filesystem;

class PagesTest : public ServiceTest {
protected:
    // One answer put back together from its pieces. paced starts true because page() ANDs each
    // message into it, and number starts at -1 so that a chunk has to set it. Only page() fills
    // pieces, paced and number; only download() fills name.
    struct Chunks {
        std::string data;
        int pieces = 0;
        bool ended = false;
        bool paced = true;
        std::int32_t number = -1;
        std::string name;
    };

    Chunks page(Client& c, const std::string& url, std::int32_t number) {
        CrequestChunk request(String(url.c_str()), number);
        service->receive(c.id, request);
        Chunks out;
        // Taken before fresh() is called, to mark where this answer begins in kinds.
        std::size_t first = c.seen;
        for (const Message* m : c.fresh()) {
            EXPECT_EQ(m->kind(), PloadChunk::Kind);
            // EXPECT_EQ does not stop the function, so this skip is what keeps the cast below from
            // being applied to another type.
            if (m->kind() != PloadChunk::Kind) continue;
            auto& p = static_cast<const PloadChunk&>(*m);
            EXPECT_FALSE(out.ended) << "nothing after the empty chunk";
            EXPECT_EQ(p.length, p.data.length());
            EXPECT_LE(p.length, config.chunkBytes);
            out.number = p.chunk;
            if (p.length == 0) {
                out.ended = true;
            } else {
                out.data.append(reinterpret_cast<const char*>(p.data.data()),
                                std::size_t(p.length));
                ++out.pieces;
            }
        }
        // kinds matches the received messages one for one, and 2 marks paced delivery. A single
        // message sent otherwise makes the whole answer unpaced.
        for (std::size_t i = first; i < c.kinds.size(); ++i)
            out.paced = out.paced && c.kinds[i] == 2;
        return out;
    }

    // Works like page() for files: pieces are joined until an empty one ends them. The name is
    // taken from each piece, the empty one included, so a refused download still reports the name
    // it was given.
    Chunks download(Client& c, const std::string& data) {
        CsubmitForm form(String("/download"), String(data.c_str()));
        service->receive(c.id, form);
        Chunks out;
        for (const Message* m : c.fresh()) {
            EXPECT_EQ(m->kind(), PloadFile::Kind);
            if (m->kind() != PloadFile::Kind) continue;
            auto& f = static_cast<const PloadFile&>(*m);
            EXPECT_FALSE(out.ended);
            EXPECT_EQ(f.length, f.data.length());
            out.name = f.name.text();
            if (f.length == 0)
                out.ended = true;
            else
                out.data.append(reinterpret_cast<const char*>(f.data.data()),
                                std::size_t(f.length));
        }
        return out;
    }

    // Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives
    // an empty string.
    static std::string file(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(PagesTest, PagesAndImagesComeInPacedChunksThenAnEmptyOne) {
    Client& c = login("ANN", "SECRET");
    std::string root = config.pages;
    // Four spellings of one page: no host, a single slash, a host that plays no part, and
    // capitals.
    for (const char* url : {"http:///welcome.htm", "http:/welcome.htm",
                            "http://parlomex.example/welcome.htm", "http:///WELCOME.HTM"}) {
        Chunks got = page(c, url, 3);
        EXPECT_TRUE(got.ended) << url;
        EXPECT_EQ(got.number, 3);
        EXPECT_TRUE(got.paced);
        EXPECT_EQ(got.data, file(root + "/welcome.htm")) << url;
    }
    Chunks image = page(c, "http:///logo.img", 4);
    EXPECT_EQ(image.data, file(root + "/logo.img"));
    EXPECT_GT(image.pieces, 1) << "larger than one chunk";
}

// A refused path still gets a complete answer, a "Not found" page with its closing empty chunk, so
// the client is not left waiting.
TEST_F(PagesTest, NothingOutsideTheRootIsServed) {
    Client& c = connect();
    // A file next to the root that a path could try to reach.
    for (const char* url :
         {"http:///../rgame.txt", "http:///files/../../player.txt", "http:///%2e%2e/player.txt",
          "http:///.hidden", "http:///C:/x", "http:///", "http:///files", "http:///nothing.htm"}) {
        Chunks got = page(c, url, 1);
        EXPECT_TRUE(got.ended) << url;
        EXPECT_NE(got.data.find("Not found"), std::string::npos) << url;
    }
    // A ".." voids the whole path instead of being resolved to "b". A "." is merely dropped, and
    // what follows '?' or '#' is cut off.
    EXPECT_TRUE(urlSegments("http:///a/../b").empty());
    EXPECT_EQ(urlSegments("http:///a/./b.htm?x#y"), (std::vector<std::string>{"a", "b.htm"}));
}

TEST_F(PagesTest, ALinkOutOfTheRootIsNotFollowed) {
    fs::path root = fs::path(::testing::TempDir()) / "mm_pages_link";
    // Clears what an earlier run may have left, as create_symlink throws if the link already
    // exists.
    fs::remove_all(root);
    fs::create_directories(root);
    { std::ofstream(root / "inside.htm") << "inside"; }
    fs::path outside = fs::path(::testing::TempDir()) / "mm_outside.txt";
    { std::ofstream(outside) << "outside"; }
    // The link's name is an ordinary one, so checking the path's segments cannot catch it;
    // findBelow has to look at where the file really lies.
    fs::create_symlink(outside, root / "escape.htm");
    EXPECT_FALSE(findBelow(root.string(), {"inside.htm"}).empty());
    EXPECT_TRUE(findBelow(root.string(), {"escape.htm"}).empty());
    fs::remove_all(root);
}

TEST_F(PagesTest, AFormDownloadsAPlainFileOfTheDownloads) {
    Client& c = login("ANN", "SECRET");
    // Small chunks make the download come in pieces. The size is set before makeService, and BOB
    // logs in after it so that his connection belongs to the new service.
    config.chunkBytes = 100;
    makeService();
    Client& d = login("BOB", "PASSWORD");
    Chunks got = download(d, "file=readme.txt\nget=\n");
    EXPECT_TRUE(got.ended);
    EXPECT_EQ(got.name, "readme.txt");
    EXPECT_EQ(got.data, file(config.pages + "/files/readme.txt"));
    // Anything but a plain name of the folder gives an empty name and no data.
    for (const char* bad : {"file=../welcome.htm\n", "file=/etc/passwd\n", "file=nothing.txt\n",
                            "get=\n", "file=files/readme.txt\n"}) {
        Chunks refused = download(d, bad);
        EXPECT_TRUE(refused.ended) << bad;
        EXPECT_EQ(refused.name, "") << bad;
        EXPECT_EQ(refused.data, "") << bad;
    }
    (void)c;
}

// A value runs to the end of its line, with '|' passed through untouched. The name must match from
// the start of the line, so "afile" does not answer for "file"; a missing name and an empty value
// both give "".
TEST_F(PagesTest, FormValues) {
    EXPECT_EQ(formValue("a=1\nfile=x.txt\nb=2\n", "file"), "x.txt");
    EXPECT_EQ(formValue("file=\n", "file"), "");
    EXPECT_EQ(formValue("text=l1|l2|\n", "text"), "l1|l2|");
    EXPECT_EQ(formValue("afile=x\n", "file"), "");
}

} // namespace
} // namespace mmtest
