/*
 * Hands out page memory by advancing a fill mark in the first block of the current page's list;
 * nothing is returned singly. Requests that do not fit start a new block, or get one of their own
 * when large. All of it hangs on currentPage: with none set, allocation and freeing go to the
 * ordinary heap.
 */
#include "html/Page.h"

#include "ui/ToolkitMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

Html* currentViewer = nullptr;
Page* currentPage = nullptr;
int selectDepth = 0;

namespace {

void* zeroFilled(std::size_t bytes) {
    return std::calloc(1, bytes);
}

ArenaBlockSource blockSource = &zeroFilled;

// Rounds up to a multiple of 8 so that the next allocation stays aligned: 13 becomes 16, and 16
// stays 16.
std::size_t rounded(std::size_t bytes) {
    return (bytes + kArenaAlignment - 1) & ~(kArenaAlignment - 1);
}

// A block from the source, dropping older pages until one can be had.
ArenaBlock* allocateBlock(std::size_t capacity, const char* failure) {
    for (;;) {
        if (void* memory = blockSource(sizeof(ArenaBlock) + capacity))
            return static_cast<ArenaBlock*>(memory);
        // Retries after each dropped page. The program ends only when no page is left to drop, so
        // callers need not test for null.
        if (!dropOldestPage()) break;
    }
    std::fputs(failure, stderr);
    std::exit(1);
}

} // namespace

void setArenaBlockSource(ArenaBlockSource source) {
    blockSource = source != nullptr ? source : &zeroFilled;
}

ArenaBlock* arenaNewBlock() {
    ArenaBlock* block = allocateBlock(kArenaBlockBytes, "Out of memory (1)\n");
    block->used = 0;
    block->capacity = kArenaBlockBytes;
    block->next = currentPage->blocks;
    currentPage->blocks = block;
    return block;
}

void* arenaAlloc(std::size_t bytes) {
    bytes = rounded(bytes);
    if (currentPage == nullptr) return std::calloc(1, bytes == 0 ? 1 : bytes);
    ArenaBlock* block = currentPage->blocks != nullptr ? currentPage->blocks : arenaNewBlock();
    if (static_cast<std::size_t>(block->capacity - block->used) >= bytes) {
        void* p = block->data() + block->used;
        block->used += static_cast<std::int32_t>(bytes);
        return p;
    }
    // Large requests come here only when the current block lacks room: 3000 bytes still go into a
    // block with 4000 free.
    if (bytes > kArenaLargest) {
        ArenaBlock* own = allocateBlock(bytes, "Out of memory (2)\n");
        // Marked full, since the block is exactly as large as the request.
        own->capacity = own->used = static_cast<std::int32_t>(bytes);
        // Behind the newest normal block, which stays the one being filled.
        block = currentPage->blocks;
        own->next = block->next;
        block->next = own;
        return own->data();
    }
    // The rest of the old block is given up. The request is at most 2048 bytes, so it fits a fresh
    // block without a test.
    block = arenaNewBlock();
    block->used = static_cast<std::int32_t>(bytes);
    return block->data();
}

void arenaFree(void* memory) {
    // A pointer must be freed under the same condition as it was allocated, because an address
    // inside a block must not reach free().
    if (currentPage == nullptr) std::free(memory);
}

bool arenaExtend(void* memory, std::size_t oldBytes, std::size_t newBytes) {
    if (currentPage == nullptr || currentPage->blocks == nullptr) return false;
    ArenaBlock* block = currentPage->blocks;
    auto* p = static_cast<unsigned char*>(memory);
    std::size_t oldRounded = rounded(oldBytes), newRounded = rounded(newBytes);
    // The old size must be the one last requested, since it locates the end of the allocation.
    // Growing 10 bytes to 20 moves the fill mark from 16 to 24 past the start.
    if (p + oldRounded != block->data() + block->used) return false;
    if (block->used - oldRounded + newRounded > static_cast<std::size_t>(block->capacity))
        return false;
    // Arena memory is handed out zero-filled, also where a shrunk allocation was.
    if (newRounded < oldRounded) std::memset(p + newRounded, 0, oldRounded - newRounded);
    block->used = static_cast<std::int32_t>(block->used - oldRounded + newRounded);
    return true;
}

bool pageOwns(const Page* page, const void* memory) {
    if (page == nullptr || memory == nullptr) return false;
    auto* p = static_cast<const unsigned char*>(memory);
    for (ArenaBlock* b = page->blocks; b != nullptr; b = b->next)
        if (p >= b->data() && p < b->data() + b->capacity) return true;
    return false;
}

std::size_t arenaBytes(const Page* page) {
    std::size_t n = 0;
    for (ArenaBlock* b = page->blocks; b != nullptr; b = b->next)
        n += sizeof(ArenaBlock) + static_cast<std::size_t>(b->capacity);
    return n;
}

char* copyText(const char* text, std::size_t n) {
    auto* copy = static_cast<char*>(toolkitAlloc(n + 1));
    if (copy == nullptr) {
        std::fputs("Out of memory\n", stderr);
        std::exit(1);
    }
    // Copies exactly n bytes without looking for a NUL, so the source need not be terminated; n of
    // 0 gives an empty string.
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}
