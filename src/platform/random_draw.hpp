#pragma once

#include <bit>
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
    int draw(int n, double clock_seconds) {
        const auto h = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(clock_seconds) >> 32);
        const std::uint32_t seed = (h ^ (h >> 16)) & 0xFFFF;
        state_ = (seed << 8) | (state_ & 0xFF);
        state_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * kMultiplier + kIncrement) &
                                            kStateMask);
        // floor(n x state / 2^24) in whole numbers, the same as in doubles,
        // where n x state is exact for every n below 2^29.
        return static_cast<int>((static_cast<std::uint64_t>(n) * state_) >> 24) + 1;
    }
    // Back to the state of a program start.
    void restart() { state_ = kInitialState; }
    std::uint32_t state() const { return state_; }

private:
    static constexpr std::uint32_t kStateMask = 0xFFFFFF;
    static constexpr std::uint32_t kMultiplier = 16598013;
    static constexpr std::uint32_t kIncrement = 12820163;

    std::uint32_t state_ = kInitialState;
};

}  // namespace vortelan
