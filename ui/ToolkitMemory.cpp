/*
 * Sends toolkit allocation to the hooks or the C heap; swap them only while no block is live.
 */
#include "ui/ToolkitMemory.h"

#include <cstdlib>

namespace {
ToolkitAllocHook allocHook = nullptr;
ToolkitFreeHook freeHook = nullptr;
} // namespace

void setToolkitAllocator(ToolkitAllocHook alloc, ToolkitFreeHook release) {
    allocHook = alloc;
    freeHook = release;
}

void* toolkitAlloc(std::size_t bytes) {
    if (allocHook != nullptr) return allocHook(bytes);
    // Zero bytes could otherwise give null, which reads as failure.
    return std::calloc(1, bytes == 0 ? 1 : bytes);
}

void toolkitFree(void* block) {
    if (freeHook != nullptr)
        freeHook(block);
    else
        std::free(block);
}
