#pragma once
// One of the board's two lamps: lit (state 0) for three minutes when its
// event arrives, counted down on the 3-second tick; unlit is state 1.

#include <cstdint>

class Button;

class Lamp {
public:
    static constexpr std::int32_t kLitSeconds = 180;
    static constexpr std::int32_t kTickSeconds = 3;

    explicit Lamp(Button* button) : button_(button) {}

    // Unlit, countdown 0, and drawn.
    void reset();
    // Lit for the full time again, also when it is lit already.
    void light();
    // One tick: a lit lamp loses 3 seconds and goes out at 0.
    void tick();

    bool lit() const;
    std::int32_t countdown() const { return countdown_; }

private:
    Button* button_;
    std::int32_t countdown_ = 0;
};
