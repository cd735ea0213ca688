/*
 * Reads console keys with one key of look-ahead: peekkey reads through getkey and keeps the result
 * in pushedKey, which the next getkey hands back first, while translateKey folds a two-part
 * extended key into a single code.
 */
#include "ui/Keyboard.h"

#include "platform/input/Keyboard.h"

namespace {
std::int32_t pushedKey = 0;
}

int keyWaiting() {
    return platform::keyHit() ? 1 : 0;
}

int getkey() {
    if (pushedKey != 0) {
        int k = pushedKey;
        pushedKey = 0;
        return k;
    }
    // An extended key that mapScanCode does not know is consumed and gives 0 as well, the same
    // result as no key.
    return keyWaiting() ? translateKey() : 0;
}

int peekkey() {
    int k = getkey();
    if (k != 0) pushedKey = k;
    return k;
}

int mapScanCode(int scanCode) {
    switch (scanCode) {
    case 72:
        return key::Up;
    case 80:
        return key::Down;
    case 75:
        return key::Left;
    case 77:
        return key::Right;
    case 71:
        return key::Home;
    case 79:
        return key::End;
    case 73:
        return key::PgUp;
    case 81:
        return key::PgDn;
    case 82:
        return key::Ins;
    case 83:
        return key::Del;
    case 15:
        return key::ShiftTab;
    case 133:
        return key::F11;
    case 134:
        return key::F12;
    default:
        break;
    }
    // These scan codes are consecutive: 68 gives 272 + 9 = 281, which is key::F10.
    if (scanCode >= 59 && scanCode <= 68) return key::F1 + (scanCode - 59);
    return 0;
}

int translateKey() {
    int first = platform::getKey();
    if (first != 0) return first;
    return mapScanCode(platform::getKey());
}

void resetKeyboard() {
    pushedKey = 0;
}
