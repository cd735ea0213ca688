// The page arena: block sizes, alignment, the toolkit hooks, running out of memory.

#include "HtmlTestSupport.h"

#include "html/Html.h"
#include "html/HtmlResources.h"
#include "ui/ToolkitMemory.h"

#include <cstdlib>
#include <cstring>

using namespace htmltest;

namespace {

int blocksOf(const Page* page) {
    int n = 0;
    for (ArenaBlock* b = page->blocks; b != nullptr; b = b->next)
        ++n;
    return n;
}

TEST(Arena, SmallRequestsShareBlocksAndLargeOnesGetTheirOwn) {
    ArenaScope arena;
    Page* page = arena.page();
    auto* a = static_cast<unsigned char*>(toolkitAlloc(3));
    ASSERT_TRUE(pageOwns(page, a));
    EXPECT_EQ(page->blocks->used, 8); // 64-bit aligned
    auto* b = static_cast<unsigned char*>(toolkitAlloc(kArenaLargest));
    EXPECT_EQ(b, a + 8);
    toolkitAlloc(kArenaBlockBytes - 8 - kArenaLargest - 16); // 16 bytes left
    ArenaBlock* normal = page->blocks;
    EXPECT_EQ(blocksOf(page), 1);
    // Too large for a normal block: its own, behind the one being filled.
    void* big = toolkitAlloc(kArenaLargest + 1);
    ASSERT_EQ(blocksOf(page), 2);
    EXPECT_EQ(page->blocks, normal);
    EXPECT_EQ(normal->next->capacity, static_cast<std::int32_t>(kArenaLargest + 8));
    EXPECT_EQ(static_cast<void*>(normal->next->data()), big);
    void* small = toolkitAlloc(16); // still fits the normal block
    EXPECT_EQ(normal->used, kArenaBlockBytes);
    // What does not fit starts a new normal block, even at the largest size.
    void* c = toolkitAlloc(kArenaLargest);
    EXPECT_EQ(blocksOf(page), 3);
    EXPECT_EQ(page->blocks->used, static_cast<std::int32_t>(kArenaLargest));
    for (std::size_t i = 0; i < kArenaLargest; ++i)
        ASSERT_EQ(static_cast<unsigned char*>(c)[i], 0);
    for (void* p : {static_cast<void*>(a), static_cast<void*>(b), big, small, c})
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
    // Frees are ignored while a page is current; the page goes as a whole.
    std::memset(c, 7, 24);
    toolkitFree(c);
    EXPECT_EQ(static_cast<unsigned char*>(c)[0], 7);
    EXPECT_EQ(arenaBytes(page),
              2 * (sizeof(ArenaBlock) + kArenaBlockBytes) + sizeof(ArenaBlock) + kArenaLargest + 8);
}

TEST(Arena, OnlyTheNewestAllocationGrowsInPlace) {
    ArenaScope arena;
    void* a = toolkitAlloc(16);
    EXPECT_TRUE(arenaExtend(a, 16, 40));
    EXPECT_EQ(arena.page()->blocks->used, 40);
    void* b = toolkitAlloc(8);
    EXPECT_FALSE(arenaExtend(a, 40, 48));
    EXPECT_FALSE(arenaExtend(b, 8, kArenaBlockBytes)); // no room
    EXPECT_TRUE(arenaExtend(b, 8, 16));
}

TEST(Arena, WithoutACurrentPageTheHeapServes) {
    setToolkitAllocator(arenaAlloc, arenaFree);
    currentPage = nullptr;
    void* p = toolkitAlloc(100);
    ASSERT_NE(p, nullptr);
    toolkitFree(p); // a real free: the leak checker would see it otherwise
    setToolkitAllocator(nullptr, nullptr);
}

// The next so many block requests fail (-1: all of them).
int failures = 0;
void* scarceBlocks(std::size_t bytes) {
    if (failures != 0) {
        if (failures > 0) --failures;
        return nullptr;
    }
    return std::calloc(1, bytes);
}

class ArenaViewerTest : public ViewerTest {
protected:
    void TearDown() override {
        setArenaBlockSource(nullptr);
        ViewerTest::TearDown();
    }
};

TEST_F(ArenaViewerTest, RunningOutOfMemoryDropsTheOldestPages) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "word ";
    for (int i = 1; i <= 4; ++i)
        page("p" + std::to_string(i) + ".htm",
             "<a href=\"p" + std::to_string(i + 1) + ".htm\">next</a> " + text);
    page("p5.htm", "last " + text);
    open(localUrl("p1.htm"));
    for (int i = 2; i <= 4; ++i)
        click(at(5, 8));
    ASSERT_EQ(viewer_->top, 3);
    // Two block requests fail while p5 is built: the two oldest pages make way.
    failures = 2;
    setArenaBlockSource(scarceBlocks);
    click(at(5, 8));
    ASSERT_EQ(viewer_->top, 2);
    EXPECT_EQ(viewer_->pages[0]->url, localUrl("p3.htm"));
    EXPECT_EQ(viewer_->shownPage()->url, localUrl("p5.htm"));
    EXPECT_GT(inkInFrame(), 0);
    clickNav(kNavBack);
    EXPECT_EQ(viewer_->shownPage()->url, localUrl("p4.htm"));
}

TEST_F(ArenaViewerTest, WithNothingLeftToDropTheProgramEnds) {
    page("a.htm", "a page");
    failures = -1;
    EXPECT_EXIT(
        {
            setArenaBlockSource(scarceBlocks);
            open(localUrl("a.htm"));
        },
        ::testing::ExitedWithCode(1), "Out of memory \\(1\\)");
}

// Normal blocks only.
void* noLargeBlocks(std::size_t bytes) {
    return bytes == sizeof(ArenaBlock) + kArenaBlockBytes ? std::calloc(1, bytes) : nullptr;
}

TEST_F(ArenaViewerTest, ALargeRequestWithNothingLeftToDropEndsTheProgram) {
    page("a.htm", "a page");
    open(localUrl("a.htm"));
    ASSERT_EQ(viewer_->top, 0);
    EXPECT_EXIT(
        {
            setArenaBlockSource(noLargeBlocks);
            viewer_->Select(); // the only page is the current one
            toolkitAlloc(kArenaBlockBytes + 1);
        },
        ::testing::ExitedWithCode(1), "Out of memory \\(2\\)");
}

} // namespace
