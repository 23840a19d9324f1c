#pragma once

#include <cstdint>

namespace vortelan {

// The 24-bit generator behind every random draw. Before each draw its middle
// 16 bits are reseeded from the clock; within one step of the clock the low
// 8 bits carry the sequence on, so 256 draws run through all 256 states.
class RandomGenerator {
public:
    static constexpr std::uint32_t kInitialState = 327680;

    // A whole number 1..n, the generator first reseeded from `clock_seconds`
    // (seconds since midnight).
    int draw(int n, double clock_seconds);
    // Back to the state of a program start.
    void restart() { state_ = kInitialState; }
    std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_ = kInitialState;
};

}  // namespace vortelan
