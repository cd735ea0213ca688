#pragma once
// The number by which a router knows one process; 0 means "no address".

#include <cstdint>

class Address {
public:
    constexpr Address() = default;
    constexpr explicit Address(int32_t value) : value_(value) {}
    constexpr int32_t value() const { return value_; }
    constexpr bool operator==(const Address&) const = default;

private:
    int32_t value_ = 0;
};
