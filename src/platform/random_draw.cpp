/*
 * Mixes clock bits into the kept state, advances it by one multiply-and-add step and scales it to
 * the wanted range.
 */
#include "platform/random_draw.hpp"

#include <bit>
#include <cmath>

namespace vortelan {

namespace {

constexpr std::uint32_t kStateMask = 0xFFFFFF;
constexpr std::uint32_t kMultiplier = 16598013;
constexpr std::uint32_t kIncrement = 12820163;
constexpr double kStates = 16777216.0;  // 2^24

}  // namespace

int RandomGenerator::draw(int n, double clock_seconds) {
    const auto h = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(clock_seconds) >> 32);
    const std::uint32_t seed = (h ^ (h >> 16)) & 0xFFFF;
    state_ = (seed << 8) | (state_ & 0xFF);
    state_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * kMultiplier + kIncrement) &
                                        kStateMask);
    // The masked state is below 2^24, so r stays below 1: n = 6 with r = 0.5 gives 3 + 1 = 4.
    const double r = state_ / kStates;
    return static_cast<int>(std::floor(n * r)) + 1;
}

}  // namespace vortelan
