// Drawn screen pictures and included manifests.

#include "UiTestSupport.h"

#include "tools/mkres/Builder.h"
#include "ui/BitMap.h"
#include "ui/ImageFile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

const char* const kLabels =
    "labels X11/misc/7x13B-ISO8859-1.pcf.gz X11/misc/9x15B-ISO8859-1.pcf.gz\n";

TEST(MkresPicture, DrawsBoxesWellsAndTextAtScreenPoints) {
    HookGuard hooks;
    TempDir dir;
    resetPlatform();
    Builder b(".", "/usr/share/fonts");
    BuildResult r;
    std::string error;
    // Coordinates are screen points, and origin is subtracted from them. The well at (110, 210)
    // thus lands at (10, 10) in the picture and the text at (1, 15).
    std::string manifest = "colour 0 0 0 0\ncolour 255 63 63 63\n" + std::string(kLabels) +
                           "picture dlg file 40 30 7\n"
                           "  origin 100 200\n"
                           "  box 100 200 4 4 12\n"
                           "  sunk 110 210 10 5\n"
                           "  text 101 215 label 0 \"Hi\"\n"
                           "end\n";
    ASSERT_TRUE(b.run(manifest, r, error)) << error;
    ASSERT_TRUE(Builder::write(r, dir.path(), error)) << error;
    ASSERT_EQ(preload_images("parlomex.res"), 1);
    BitMap p("dlg");
    ASSERT_EQ(p.error, nullptr);
    ASSERT_EQ(p.Size(), Size(40, 30));
    // Six header bytes come before the pixels, which are stored row by row, 40 to a row.
    auto at = [&](int x, int y) { return p.image[6 + y * 40 + x]; };
    EXPECT_EQ(at(0, 0), 12);    // the box at the origin
    EXPECT_EQ(at(5, 5), 7);     // the fill colour
    EXPECT_EQ(at(12, 12), 255); // inside the well
    // The edge is drawn around the given rectangle: the well starts at 10, its shadow at 9.
    EXPECT_EQ(at(9, 9), 1);     // its shadowed top-left edge
    // Any pixel of colour 0 in the label's area will do, so the test does not depend on the shapes
    // of the glyphs.
    bool ink = false;
    for (int y = 15; y < 28; ++y)
        for (int x = 1; x < 16; ++x)
            ink |= at(x, y) == 0;
    EXPECT_TRUE(ink) << "the label was not drawn";
    // The resource file lies in dir, so it is closed before dir is destroyed.
    closeImageFile();
}

TEST(MkresPicture, ErrorsNameTheFileAndLine) {
    TempDir dir;
    std::ofstream(dir.path() + "/inner.manifest") << "picture a file 2 2 0\n  blot 1 1\nend\n";
    std::ofstream(dir.path() + "/self.manifest") << "include self.manifest\n";
    struct Case {
        std::string manifest;
        const char* error;
    };
    // Each include puts its own line and the file name in front of the inner error. The file that
    // includes itself is entered eight times and the ninth include is refused, which ends the
    // recursion. A missing end carries no line number, as it shows only when the text runs out.
    const Case cases[] = {
        {"picture a file 2 2 0\nend\n", "line 1: picture before labels"},
        {std::string(kLabels) + "picture a file 2 2 0\n", "picture a has no end"},
        {std::string(kLabels) + "picture a file 0 2 0\nend\n",
         "line 2: picture needs NAME FLAG W H COLOUR"},
        {std::string(kLabels) + "picture a file 2 2 0\n  box 0 0 1\nend\n",
         "line 3: box needs X Y W H COLOUR"},
        {std::string(kLabels) + "include inner.manifest\n",
         "line 2: inner.manifest: line 2: unknown picture command blot"},
        {"include missing.manifest\n", "line 1: cannot read missing.manifest"},
        {"include self.manifest\n", "line 1: self.manifest: line 1: self.manifest: line 1: "
                                    "self.manifest: line 1: self.manifest: line 1: "
                                    "self.manifest: line 1: self.manifest: line 1: "
                                    "self.manifest: line 1: self.manifest: line 1: "
                                    "include nested too deeply"},
    };
    for (const Case& c : cases) {
        // Includes are looked up in the Builder's first directory, here the one holding the files
        // written above. A new Builder for each case keeps labels and picture names from carrying
        // over.
        Builder b(dir.path(), "/usr/share/fonts");
        BuildResult r;
        std::string error;
        EXPECT_FALSE(b.run(c.manifest, r, error)) << c.manifest;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
