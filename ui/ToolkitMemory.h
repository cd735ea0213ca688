#pragma once
// The replaceable allocation hooks through which every toolkit object and image
// buffer is allocated. Without hooks, blocks are zero-filled C-heap blocks. A
// failed allocation gives null and raises nothing.

#include <cstddef>

using ToolkitAllocHook = void* (*)(std::size_t bytes);
using ToolkitFreeHook = void (*)(void* block);

// Null for both restores the defaults.
void setToolkitAllocator(ToolkitAllocHook alloc, ToolkitFreeHook release);
void* toolkitAlloc(std::size_t bytes);
void toolkitFree(void* block);

// Base of the toolkit classes allocated through the hooks. The allocation
// function does not throw, so a failed `new` yields null and no constructor runs.
struct ToolkitObject {
    static void* operator new(std::size_t bytes) noexcept { return toolkitAlloc(bytes); }
    static void operator delete(void* block) noexcept { toolkitFree(block); }
};
