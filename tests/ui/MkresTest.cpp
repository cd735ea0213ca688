/*
 * Small manifests are run through Builder to check its error texts and the way from manifest to
 * loaded picture. run parses the text into a BuildResult and write stores that in a directory.
 * preload_images then opens the resource file, from which BitMap and load_palette read by name.
 * The steps have to come in this order, and closeImageFile ends the use of the file.
 */
#include "UiTestSupport.h"

#include "tools/mkres/Builder.h"
#include "ui/BitMap.h"
#include "ui/ImageFile.h"
#include "ui/ToolkitMemory.h"

#include <gtest/gtest.h>

namespace {

TEST(Mkres, ManifestErrorsNameTheLine) {
    struct Case {
        const char* manifest;
        const char* error;
    };
    const Case cases[] = {
        {"colour 3 0 0 0\n", "palette entry 3 is pure black or white"},
        {"colour 255 1 1 1\n", "palette entries 0 and 255 must be black and white"},
        {"colour 1 64 0 0\n", "line 1: colour needs INDEX R G B"},
        {"\n# note\nfly away\n", "line 3: unknown command fly"},
        {"textcursor toolongname file 2 13\n",
         "line 1: picture name 'toolongname' must have 1 to 8 characters"},
        {"textcursor a file 2 13\ntextcursor a keep 2 13\n", "line 2: picture a made twice"},
        {"textcursor a maybe 2 13\n", "line 1: unknown flag maybe"},
        {"button push 10 10 \"x\" a b c file\n", "line 1: button before labels"},
        {"font f file X11/misc/nonexistent.pcf.gz 0 255\n",
         "line 1: cannot read font /usr/share/fonts/X11/misc/nonexistent.pcf.gz"},
        {"cursor none once a b\n",
         "line 1: cursor needs a known ART, FLAG, ANDNAME and ORNAME or -"},
    };
    // A fresh Builder is needed because picture names are remembered: the two cases that make "a"
    // must not meet.
    for (const Case& c : cases) {
        Builder b(".", "/usr/share/fonts");
        BuildResult r;
        std::string error;
        EXPECT_FALSE(b.run(c.manifest, r, error)) << c.manifest;
        EXPECT_EQ(error, c.error);
    }
}

TEST(Mkres, WritesRecordsSingleImagesAndThePalette) {
    HookGuard hooks;
    TempDir dir;
    resetPlatform();
    Builder b(".", "/usr/share/fonts");
    BuildResult r;
    std::string error;
    const char* manifest =
        "colour 0 0 0 0\ncolour 255 63 63 63\ncolour 7 1 2 3\n"
        "textcursor bar keep 2 5\n"
        "labels X11/misc/7x13B-ISO8859-1.pcf.gz X11/misc/9x15B-ISO8859-1.pcf.gz\n"
        "button push 40 16 \"Go\" goup godo gogr file\n"
        "button radio 11 11 \"\" r1 r2 r2 once\n"
        "button lamp 8 8 \"\" lamp lamp lamp img\n";
    ASSERT_TRUE(b.run(manifest, r, error)) << error;
    ASSERT_TRUE(Builder::write(r, dir.path(), error)) << error;
    // The records are bar, goup, godo, gogr, r1 and r2, with r2 shared by two states. The flag img
    // sends lamp to singles instead.
    EXPECT_EQ(r.records.size(), 6u); // one picture serves the states that share a name
    EXPECT_EQ(r.singles.size(), 1u);
    EXPECT_EQ(r.listing.front(), "bar keep 2 5");
    ASSERT_EQ(preload_images("parlomex.res"), 1);
    // lamp is found by name like the others, although it is not among the records.
    for (const char* name : {"bar", "goup", "godo", "gogr", "r1", "r2", "lamp"}) {
        BitMap picture(name);
        EXPECT_EQ(picture.error, nullptr) << name;
    }
    BitMap go("goup");
    EXPECT_EQ(go.Size(), Size(40, 16));
    // Index 6 is the first pixel, straight after the six header bytes.
    EXPECT_EQ(go.image[6], 0); // the black edge of the tile
    std::uint32_t* palette = load_palette("parlomex");
    ASSERT_NE(palette, nullptr);
    // Red is in the lowest byte: 1 + (2 << 8) + (3 << 16) = 0x030201. The parts keep their
    // manifest values and are not scaled up.
    EXPECT_EQ(palette[7], 0x030201u);
    // The palette belongs to the caller and goes back through toolkitFree.
    toolkitFree(palette);
    closeImageFile();
}

} // namespace
