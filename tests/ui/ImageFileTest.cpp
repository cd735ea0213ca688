/*
 * Writes small resource and picture files into a temporary folder, loads them through the image
 * file functions and checks pixels, return values and exact error messages. A resource file is
 * opened once and indexed as a list of records; a name is looked up there first and then as a
 * single .img file. One resource file can be open at a time, so a test closes it before preloading
 * another. The unpacking step, the bitmap class and the palette loader are tested on the same
 * footing.
 */
#include "UiTestSupport.h"

#include "ui/BitMap.h"
#include "ui/ImageFile.h"
#include "ui/ToolkitMemory.h"

#include <gtest/gtest.h>

#include <cstring>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override { resetPlatform(); }
    // Without this the next test's preload would be refused, because a file is still open.
    void TearDown() override { closeImageFile(); }

    // Preloads the bytes as the resource file; returns the result and the error output.
    std::pair<int, std::string> preload(const std::vector<std::uint8_t>& bytes) {
        dir_.write("test.res", bytes);
        // googletest allows one capture of stderr at a time, so each capture has to be collected
        // before the next begins.
        CaptureStderr();
        int ok = preload_images("test.res");
        return {ok, GetCapturedStderr()};
    }

    // The first pixel of the named picture, or -1 when it cannot be had.
    int firstPixel(const char* name) {
        std::int32_t isize = 0, csize = 0;
        std::int16_t w = 0, h = 0;
        std::uint8_t* image = get_image(name, &isize, &csize, &w, &h);
        if (image == nullptr) return -1;
        // The pixels start behind a 6 byte header. -2 marks a picture that loaded but has no
        // pixels, to tell it from a failed load.
        int v = w * h > 0 ? image[6] : -2;
        free_image(image);
        return v;
    }

    HookGuard hooks_;
    TempDir dir_;
};

TEST_F(ImageFileTest, IndexFormatErrors) {
    std::vector<std::uint8_t> one = recordBytes(makeRecord("one", kFlagFromFile, solid(2, 2, 5)));
    std::vector<std::uint8_t> preloaded = recordBytes(makeRecord("two", kFlagKeep, solid(9, 9, 5)));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int result;
        const char* message;
    };
    std::vector<std::uint8_t> rubbish = one;
    rubbish.insert(rubbish.end(), {'a', 'b', 'c', 'd', 'e'});
    // Twelve bytes are enough for a name but not for the whole header, which gives a different
    // message from the five stray bytes above.
    std::vector<std::uint8_t> cutHeader(one.begin(), one.begin() + 12);
    std::vector<std::uint8_t> cutPreload(preloaded.begin(), preloaded.end() - 1);
    // Same cut as the preloaded one, but this body is not read while indexing, so the preload
    // succeeds.
    std::vector<std::uint8_t> cutFileRecord(one.begin(), one.end() - 1);
    // The order matters: the last case leaves its file open, and the checks after the loop use it.
    const Case cases[] = {
        {"empty file", {}, 1, ""},
        {"one record", one, 1, ""},
        {"5 bytes into a name", rubbish, 0, "Trailing rubbish in image file"},
        {"inside a header", cutHeader, 0, "Failed to read preload header\n"},
        {"cut preloaded body", cutPreload, 0, "Failed to preload image\n"},
        {"cut body read from file", cutFileRecord, 1, ""}, // found only when read
    };
    for (const Case& c : cases) {
        closeImageFile();
        auto [ok, err] = preload(c.bytes);
        EXPECT_EQ(ok, c.result) << c.what;
        EXPECT_EQ(err, c.message) << c.what;
    }
    EXPECT_EQ(firstPixel("one"), -1); // the cut record fails on reading
    CaptureStderr();
    // The refused call also leaves the error that an open file causes, which is why the loop
    // closes first.
    EXPECT_EQ(preload_images("test.res"), 0);
    EXPECT_EQ(GetCapturedStderr(), "Image file already open");
    closeImageFile();
    CaptureStderr();
    EXPECT_EQ(preload_images("missing.res"), 0);
    EXPECT_EQ(GetCapturedStderr(), "Unable to open image file");
}

TEST_F(ImageFileTest, FlagsDuplicatesAndCase) {
    // Three ways to hold a picture: read from the file on request, kept in memory, or, with
    // another flag, preloaded and handed out once.
    auto file = resourceFile({makeRecord("SAME", kFlagFromFile, solid(3, 3, 1)),
                              makeRecord("same", kFlagFromFile, solid(3, 3, 2)),
                              makeRecord("kept", kFlagKeep, solid(3, 3, 3)),
                              makeRecord("once", 'x', solid(3, 3, 4))});
    ASSERT_EQ(preload(file).first, 1);
    EXPECT_EQ(firstPixel("Same"), 2); // the later record of a name wins, in any case
    // Walks the record list itself, since whether data is still held cannot be told from the
    // pixels.
    ImageRecord* kept = nullptr;
    ImageRecord* once = nullptr;
    for (ImageRecord* r = imageRecords(); r != nullptr; r = r->next) {
        if (std::strcmp(r->name, "kept") == 0) kept = r;
        if (std::strcmp(r->name, "once") == 0) once = r;
    }
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(once, nullptr);
    EXPECT_NE(once->data, nullptr);
    // The first request gives the loaded data away and clears the record's pointer; the second
    // gets the same pixel from the file.
    EXPECT_EQ(firstPixel("once"), 4);
    EXPECT_EQ(once->data, nullptr); // handed out once, then read from the file
    EXPECT_EQ(firstPixel("once"), 4);
    EXPECT_EQ(firstPixel("kept"), 3);
    // firstPixel frees what it receives, yet a kept record answers again and still holds its data
    // afterwards.
    EXPECT_EQ(firstPixel("KEPT"), 3);
    EXPECT_NE(kept->data, nullptr);

    // A name longer than a record's is only ever a single image file's, never the record
    // that holds its first eight characters.
    dir_.write("kept1234.img", singleImageBytes(makeRecord("k", ' ', solid(1, 1, 5))));
    dir_.write("kept12345.img", singleImageBytes(makeRecord("k", ' ', solid(1, 1, 6))));
    closeImageFile();
    auto longer = resourceFile({makeRecord("kept1234", kFlagKeep, solid(3, 3, 8))});
    ASSERT_EQ(preload(longer).first, 1);
    // The record's 8 wins over the 5 in kept1234.img. The nine character name matches no record,
    // although its first eight characters do, and gets 6 from its own file.
    EXPECT_EQ(firstPixel("kept1234"), 8);
    EXPECT_EQ(firstPixel("kept12345"), 6);
}

TEST_F(ImageFileTest, SingleImageFilesAndMissingNames) {
    // An empty resource file is valid and has no records, so each name below goes to a single
    // image file.
    ASSERT_EQ(preload({}).first, 1);
    dir_.write("pic.img", singleImageBytes(makeRecord("pic", ' ', solid(4, 2, 7))));
    EXPECT_EQ(firstPixel("pic"), 7);
    hooks_.clearTrace();
    EXPECT_EQ(firstPixel("nothing"), -1);
    EXPECT_EQ(hooks_.trace(), "load_image: open nothing.img failed\n");
    // Three bytes cannot hold the four byte size at the start.
    dir_.write("short.img", std::vector<std::uint8_t>{1, 2, 3});
    CaptureStderr();
    EXPECT_EQ(firstPixel("short"), -1);
    EXPECT_EQ(GetCapturedStderr(), "load_image: isize short.img failed\n");
    // The two sizes read as 10 and 20, but one byte follows them, so reading the body fails.
    dir_.write("cut.img", std::vector<std::uint8_t>{10, 0, 0, 0, 20, 0, 0, 0, 1});
    CaptureStderr();
    EXPECT_EQ(firstPixel("cut"), -1);
    EXPECT_EQ(GetCapturedStderr(), "load_image: read cut.img failed\n");
    // Trailing bytes after the packed image are not read.
    auto bytes = singleImageBytes(makeRecord("x", ' ', solid(1, 1, 9)));
    bytes.insert(bytes.end(), 50, 0xAB);
    dir_.write("tail.img", bytes);
    EXPECT_EQ(firstPixel("tail"), 9);
}

TEST_F(ImageFileTest, HeadersThatDoNotFitAreRefused) {
    // 5 x 4 pixels and the 6 byte header make the 26 used as the unpacked size below.
    PictureRecord good = makeRecord("g", ' ', solid(5, 4, 3));
    struct Case {
        const char* what;
        std::int32_t isize;
        std::vector<std::uint8_t> packed;
    };
    // Writes width and height into a copy, low byte first. For -5 the two bytes are 0xFB and 0xFF,
    // a negative 16 bit number.
    auto withSize = [&](int w, int h) {
        std::vector<std::uint8_t> p = good.packed;
        p[0] = static_cast<std::uint8_t>(w);
        p[1] = static_cast<std::uint8_t>(w >> 8);
        p[2] = static_cast<std::uint8_t>(h);
        p[3] = static_cast<std::uint8_t>(h >> 8);
        return p;
    };
    std::vector<std::uint8_t> shortBlock(good.packed.begin(), good.packed.end() - 1);
    // Width 5, height 4, two more header bytes, then a four byte flag of 1 for pixels stored
    // without compression.
    std::vector<std::uint8_t> stored = {5, 0, 4, 0, 8, 0, 1, 0, 0, 0};
    stored.resize(stored.size() + 19, 3); // one pixel short
    // 50 x 50 would need 2506 bytes, not 26. For -5 x -4 the product is 20 and the total does
    // match 26, so the signs must be checked as well. Eight packed bytes end inside the flag,
    // which needs bytes 6 to 9.
    const Case cases[] = {
        {"header larger than the pixels", 26, withSize(50, 50)},
        {"negative width", 26, withSize(-5, -4)},
        {"isize below the header", 4, good.packed},
        {"huge isize", 0x7fffffff, withSize(30000, 30000)},
        {"packed shorter than header and flag", 26,
         std::vector<std::uint8_t>(good.packed.begin(), good.packed.begin() + 8)},
        {"compressed block cut", 26, shortBlock},
        {"stored block one byte short", 26, stored},
    };
    for (const Case& c : cases) {
        CaptureStderr();
        std::uint8_t* image = decomp_image("pic", c.packed.data(), c.isize,
                                           static_cast<std::int32_t>(c.packed.size()));
        EXPECT_EQ(image, nullptr) << c.what;
        EXPECT_EQ(GetCapturedStderr(), "decomp_image: unexpected length in pic\n") << c.what;
        free_image(image);
    }
    std::uint8_t* image =
        decomp_image("g", good.packed.data(), 26, static_cast<std::int32_t>(good.packed.size()));
    ASSERT_NE(image, nullptr);
    // The last of the 20 pixels, which shows that the whole picture was unpacked.
    EXPECT_EQ(image[6 + 19], 3);
    free_image(image);
}

TEST_F(ImageFileTest, BitMapLoadModesAndColour) {
    Canvas two(2, 1, 0);
    two.pixels[1] = 255;
    ASSERT_EQ(preload(resourceFile({makeRecord("pic", ' ', two)})).first, 1);
    // The colour replaces pixels of value 0; the 255 beside it stays.
    BitMap coloured("pic", 249);
    ASSERT_EQ(coloured.error, nullptr);
    EXPECT_EQ(coloured.image[6], 249);
    EXPECT_EQ(coloured.image[7], 255);
    EXPECT_EQ(coloured.Size(), Size(2, 1));

    BitMap missing("gone");
    EXPECT_STREQ(missing.error, "Failed to load image gone");
    // With a third argument of 1 or 2 the picture is not unpacked by the constructor, so image is
    // null although loading succeeded; for 1 the packed bytes are checked to be there.
    BitMap lazy("pic", 255, 1);
    EXPECT_EQ(lazy.image, nullptr);
    EXPECT_NE(lazy.packed, nullptr);
    BitMap each("pic", 255, 2);
    EXPECT_EQ(each.image, nullptr);
}

TEST_F(ImageFileTest, PaletteFile) {
    auto palette = testPalette();
    dir_.write("ok.pal", palette);
    std::uint32_t* p = load_palette("ok");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[255], 0x3f3f3fu);
    // The caller owns the palette and gives it back through the toolkit's own free function.
    toolkitFree(p);
    // One byte short is enough for the whole palette to be refused; a missing file gives null as
    // well.
    palette.pop_back();
    dir_.write("short.pal", palette);
    EXPECT_EQ(load_palette("short"), nullptr);
    EXPECT_EQ(load_palette("none"), nullptr);
}

} // namespace
