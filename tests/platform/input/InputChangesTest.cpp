/*
 * Feeds a fixed sequence of events and checks the running change count after each one: new keys,
 * movement and button presses raise it, while a repeated position, a repeated button state or a
 * read leaves it alone.
 */
#include "platform/input/InputHooks.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"

#include <gtest/gtest.h>

namespace {

TEST(InputChangesTest, CountsWhatReallyChanged) {
    platform::resetInput();
    platform::mouseReset(640, 480);
    EXPECT_EQ(platform::inputChanges(), 0u);
    // The totals are cumulative, so the order matters: the second feedPointer(10, 10) stays at 3
    // because the step before it already put the pointer there.
    struct Step {
        const char* name;
        void (*feed)();
        std::uint64_t after;
    } steps[] = {
        {"a key", [] { platform::feedKeyByte('a'); }, 1},
        {"an extended key", [] { platform::feedExtendedKey(platform::scan::Up); }, 2},
        {"the pointer moved", [] { platform::feedPointer(10, 10); }, 3},
        {"the pointer where it is", [] { platform::feedPointer(10, 10); }, 3},
        {"a button down", [] { platform::feedButton(platform::kLeftButton, true); }, 4},
        {"the button down again", [] { platform::feedButton(platform::kLeftButton, true); }, 4},
        {"reading the input", [] { (void)platform::getKey(); }, 4},
    };
    for (const Step& s : steps) {
        s.feed();
        EXPECT_EQ(platform::inputChanges(), s.after) << s.name;
    }
    platform::resetInput();
    EXPECT_EQ(platform::inputChanges(), 0u);
}

} // namespace
