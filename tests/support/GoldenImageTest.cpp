// The golden-image comparison: what a failure says, where it is reported, the
// picture of the differences and the renewal switch.

#include "GoldenImage.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// A 4 x 3 picture of index 0 on a grey palette (eight-bit, as read back).
platform::IndexedImage picture(int w = 4, int h = 3) {
    platform::IndexedImage p;
    p.width = w;
    p.height = h;
    p.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    // All 256 greys are distinct, with entry 200 being 0xC8C8C8, so a change to one entry shows up
    // as exactly one difference.
    for (std::uint32_t i = 0; i < 256; ++i)
        p.palette.push_back(i | (i << 8) | (i << 16));
    return p;
}

void set(platform::IndexedImage& p, int x, int y, std::uint8_t v) {
    p.pixels[static_cast<std::size_t>(y) * p.width + x] = v;
}

TEST(GoldenImage, DescribesWhatDiffers) {
    struct Case {
        const char* what;
        void (*change)(platform::IndexedImage&);
        const char* report;
    };
    // The reports follow the row-by-row scan and not the order of the changes: (3,2) is set first,
    // yet (1,0) is listed first.
    const Case cases[] = {
        {"nothing", [](platform::IndexedImage&) {}, ""},
        {"two pixels",
         [](platform::IndexedImage& p) {
             set(p, 3, 2, 7);
             set(p, 1, 0, 5);
         },
         "2 of 12 pixels differ, within x 1..3, y 0..2\n"
         "  first: (1,0) expected 0 got 5, (3,2) expected 0 got 7\n"},
        {"more pixels than are listed",
         [](platform::IndexedImage& p) {
             // Ten pixels fill rows 0 and 1 and the first two of row 2. The box therefore spans
             // the full picture, while eight pixels are listed before the dots.
             for (int i = 0; i < 10; ++i)
                 set(p, i % 4, i / 4, 1);
         },
         "10 of 12 pixels differ, within x 0..3, y 0..2\n"
         "  first: (0,0) expected 0 got 1, (1,0) expected 0 got 1, (2,0) expected 0 got 1, "
         "(3,0) expected 0 got 1, (0,1) expected 0 got 1, (1,1) expected 0 got 1, "
         "(2,1) expected 0 got 1, (3,1) expected 0 got 1, ...\n"},
        {"a colour of the palette, even one no pixel uses",
         [](platform::IndexedImage& p) { p.palette[200] = 0x0000FF; },
         "1 palette entries differ: 200 expected #c8c8c8 got #ff0000\n"},
        {"the size", [](platform::IndexedImage& p) { p = picture(4, 2); },
         "size 4x2, expected 4x3\n"},
    };
    for (const Case& c : cases) {
        platform::IndexedImage actual = picture();
        c.change(actual);
        EXPECT_EQ(describeDifferences(picture(), actual), c.report) << c.what;
    }
}

// Gives each test its own folder and starts it with renewal off, so golden files can be created
// and overwritten without touching the committed ones.
class GoldenFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name into the pattern, which therefore has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/golden_test_XXXXXX";
        dir_ = mkdtemp(pattern);
        // A run started with the switch set would otherwise renew files where these tests expect
        // failures.
        unsetenv("PARLOMEX_RENEW_GOLDEN");
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a switch left on would reach the tests
        // that run afterwards.
        unsetenv("PARLOMEX_RENEW_GOLDEN");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string path(const char* name) const { return dir_ + "/" + name; }

    // Writes a 4 x 3 picture of index 0 with the given pixels set to 9.
    std::string write(const char* name, std::initializer_list<std::pair<int, int>> marked = {}) {
        std::vector<std::uint8_t> pixels(12, 0);
        for (auto [x, y] : marked)
            pixels[y * 4 + x] = 9;
        // writeIndexedPng takes six-bit colours, hence the mask: index 64 is black again. Pictures
        // written here share this palette and so differ only in their pixels.
        std::vector<std::uint32_t> palette6(256);
        for (std::uint32_t i = 0; i < 256; ++i)
            palette6[i] = (i & 63) * 0x010101;
        std::string p = path(name);
        EXPECT_TRUE(platform::writeIndexedPng(p, 4, 3, pixels.data(), palette6.data()));
        return p;
    }

    // Compares files as raw bytes, which shows that renewal copies the shot as it is and does not
    // encode it anew.
    static std::string bytes(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string dir_;
};

TEST_F(GoldenFileTest, FailsAtTheCallerAndDrawsTheDifferences) {
    std::string golden = write("golden.png");
    std::string actual = write("shot.png", {{1, 0}, {2, 2}});
    ::testing::TestPartResultArray results;
    int line = 0;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // The expected line is that of the very next statement, so nothing may be put between this
        // line and the call.
        line = __LINE__ + 1;
        expectMatchesGolden(actual, golden);
    }
    // The test stops here unless there is exactly one result, since the next line reads result 0.
    ASSERT_EQ(results.size(), 1);
    const ::testing::TestPartResult& r = results.GetTestPartResult(0);
    EXPECT_TRUE(r.nonfatally_failed());
    EXPECT_EQ(fs::path(r.file_name()).filename(), "GoldenImageTest.cpp");
    EXPECT_EQ(r.line_number(), line);
    std::string message = r.message();
    EXPECT_NE(message.find("2 of 12 pixels differ, within x 1..2, y 0..2"), std::string::npos)
        << message;
    EXPECT_NE(message.find("(1,0) expected 0 got 9, (2,2) expected 0 got 9"), std::string::npos)
        << message;
    EXPECT_NE(message.find("PARLOMEX_RENEW_GOLDEN=1"), std::string::npos) << message;

    // Red exactly where the pictures differ.
    platform::IndexedImage diff;
    ASSERT_TRUE(platform::readIndexedPng(path("shot.diff.png"), diff));
    ASSERT_EQ(diff.width, 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // These are the two pixels marked in shot.png. Checking all twelve also proves that
            // matching pixels are not drawn in red.
            bool marked = (x == 1 && y == 0) || (x == 2 && y == 2);
            EXPECT_EQ(diff.palette[diff.pixels[y * 4 + x]] == 0x0000FF, marked) << x << "," << y;
        }

    // A match passes and takes the stale picture away.
    write("shot.png");
    // The shot was rewritten under the same name, so this call works out the same diff path and
    // removes the picture left by the failure.
    expectMatchesGolden(actual, golden);
    EXPECT_FALSE(fs::exists(path("shot.diff.png")));
}

TEST_F(GoldenFileTest, RenewsOnlyWhenSwitchedOn) {
    std::string actual = write("shot.png", {{0, 0}});
    std::string golden = path("golden/new.png");
    EXPECT_NONFATAL_FAILURE(expectMatchesGolden(actual, golden), "no golden file");
    std::ofstream(path("text.png")) << "not a picture";
    EXPECT_NONFATAL_FAILURE(expectMatchesGolden(path("text.png"), golden), "not an indexed PNG");
    // Neither a missing golden file nor an unreadable shot may create the golden file while the
    // switch is off.
    EXPECT_FALSE(fs::exists(golden));

    setenv("PARLOMEX_RENEW_GOLDEN", "1", 1);
    // The folder "golden" does not exist yet, so this also covers its creation during renewal.
    expectMatchesGolden(actual, golden);
    EXPECT_EQ(bytes(golden), bytes(actual));
    // The first renewal created the file; this changed shot makes the second one overwrite it.
    write("shot.png", {{3, 2}});
    expectMatchesGolden(actual, golden);
    EXPECT_EQ(bytes(golden), bytes(actual));
    EXPECT_FALSE(fs::exists(path("golden/new.diff.png")));

    // Any other value compares.
    setenv("PARLOMEX_RENEW_GOLDEN", "yes", 1);
    write("shot.png", {{1, 1}});
    // The golden file still marks (3,2) and the shot now marks (1,1), so both pixels differ. A
    // count of two also shows that the golden file was not renewed.
    EXPECT_NONFATAL_FAILURE(expectMatchesGolden(actual, golden), "2 of 12 pixels differ");
}

} // namespace
