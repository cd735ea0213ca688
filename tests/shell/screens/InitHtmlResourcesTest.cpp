// What the page viewer is given at start-up.

#include "ShellScreenRig.h"

#include "html/Element.h"
#include "ui/Font.h"
#include "ui/ImageFile.h"
#include "ui/ImageTable.h"

#include <cstring>

namespace {

using InitHtmlResources = ShellScreenTest; // which fills them

// Checks what initHtmlResources leaves in the shared htmlResources, which the fixture's SetUp has
// already filled, and the message it returns when a font cannot be loaded. The first test compares
// fonts, cursor and pictures by pointer, so the viewer must share them with the display context
// and the image table, not hold copies. The second spoils the image records, calls the function
// again and mends them before it looks at the answer.
TEST_F(InitHtmlResources, GivesTheViewerItsFontsPicturesAndElementTypes) {
    const HtmlResources& r = htmlResources;
    EXPECT_EQ(r.textType, lookupElement("$T"));
    EXPECT_EQ(r.optionType, lookupElement("OPTION"));
    ASSERT_NE(r.textType, nullptr);
    ASSERT_NE(r.optionType, nullptr);
    EXPECT_EQ(r.normalFont, displayContext->normalFont);
    EXPECT_EQ(r.highFont, displayContext->highFont);
    EXPECT_EQ(r.hotFont, displayContext->hotFont);
    EXPECT_EQ(r.textCursor, displayContext->textCursor);
    ASSERT_NE(r.bigFont, nullptr);
    ASSERT_NE(r.linkFont, nullptr);
    EXPECT_GT(r.bigFont->MaxSize().h, r.normalFont->MaxSize().h) << "the big font";
    // The up and down pictures of the submit, check and list-arrow entries.
    struct Pair {
        BitMap *up, *down;
        int entry;
    } pairs[] = {{r.submitUp, r.submitDown, 56},
                 {r.checkUp, r.checkDown, 57},
                 {r.listUpUp, r.listUpDown, 58},
                 {r.listDownUp, r.listDownDown, 59}};
    for (const Pair& p : pairs) {
        EXPECT_EQ(p.up, (*imageTable)[p.entry].up) << ImageTable::names[p.entry][0];
        EXPECT_EQ(p.down, (*imageTable)[p.entry].down) << ImageTable::names[p.entry][1];
        EXPECT_NE(p.up, nullptr);
    }
}

TEST_F(InitHtmlResources, AFontThatCannotBeLoadedIsTheReason) {
    // The big font's pictures out of the resource index for a moment.
    std::vector<ImageRecord*> hidden;
    // One changed letter is enough: a name starting "big" then starts "qig", so a search by name
    // misses it.
    for (ImageRecord* r = imageRecords(); r != nullptr; r = r->next)
        if (std::strncmp(r->name, "big", 3) == 0) {
            r->name[0] = 'q';
            hidden.push_back(r);
        }
    ASSERT_FALSE(hidden.empty());
    const char* why = initHtmlResources(displayContext->normalFont, displayContext->highFont,
                                        displayContext->hotFont);
    // The names go back before the checks on why, since a failing ASSERT returns at once and would
    // leave them changed.
    for (ImageRecord* r : hidden)
        r->name[0] = 'b';
    ASSERT_NE(why, nullptr);
    EXPECT_STREQ(why, "Cannot load font big\n");
}

} // namespace
