/*
 * Keeps a button and a countdown in step, with the button's state deciding whether the lamp is
 * lit.
 */
#include "screens/board/Lamp.h"

#include "ui/Button.h"

namespace {
constexpr std::int8_t kLit = 0;
constexpr std::int8_t kUnlit = 1;
} // namespace

void Lamp::reset() {
    countdown_ = 0;
    button_->SetState(kUnlit);
    button_->Show();
}

void Lamp::light() {
    button_->SetState(kLit);
    button_->Show();
    countdown_ = kLitSeconds;
}

void Lamp::tick() {
    if (!lit()) return;
    // From 180, the 60th tick reaches 0.
    countdown_ -= kTickSeconds;
    if (countdown_ <= 0) {
        countdown_ = 0;
        button_->SetState(kUnlit);
    }
}

bool Lamp::lit() const {
    return button_->GetState() == kLit;
}
