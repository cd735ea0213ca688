#include "html/StringBuffer.h"

#include "html/Page.h"
#include "ui/ToolkitMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int32_t kInitialCapacity = 16;
constexpr std::int32_t kGrowth = 16;

StringBuffer* allocate(std::int32_t capacity) {
    auto* b = static_cast<StringBuffer*>(
        toolkitAlloc(sizeof(StringBuffer) + static_cast<std::size_t>(capacity)));
    if (b != nullptr) b->capacity = capacity;
    return b;
}

} // namespace

StringBuffer* StringBuffer::create() {
    StringBuffer* b = allocate(kInitialCapacity);
    if (b == nullptr) {
        std::fputs("Unable to allocate string buffer\n", stderr);
        std::exit(1);
    }
    b->length = 0;
    b->text()[0] = '\0';
    return b;
}

void StringBuffer::trim(StringBuffer* b) {
    std::int32_t kept = b->length + 2;
    if (kept >= b->capacity) return;
    std::size_t used = sizeof(StringBuffer) + static_cast<std::size_t>(b->capacity);
    if (arenaExtend(b, used, sizeof(StringBuffer) + static_cast<std::size_t>(kept)))
        b->capacity = kept;
}

void StringBuffer::append(StringBuffer*& b, char byte) {
    if (b->length >= b->capacity - 2) {
        std::size_t used = sizeof(StringBuffer) + static_cast<std::size_t>(b->capacity);
        // A text is read byte by byte with nothing allocated in between, so it
        // is nearly always the newest allocation of its page and grows in place.
        if (arenaExtend(b, used, used + kGrowth)) {
            b->capacity += kGrowth;
        } else {
            // Elsewhere it doubles, so that a long text costs linear memory.
            StringBuffer* grown = allocate(b->capacity * 2);
            if (grown == nullptr) {
                std::fputs("Failed to extend string buffer\n", stderr);
                std::exit(1);
            }
            std::memcpy(grown->text(), b->text(), static_cast<std::size_t>(b->length) + 1);
            grown->length = b->length;
            toolkitFree(b);
            b = grown;
        }
    }
    b->text()[b->length++] = byte;
    b->text()[b->length] = '\0';
}
