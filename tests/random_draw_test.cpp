/*
 * Pins down the generator's arithmetic, its use of the clock and the spread of its picks. A draw
 * replaces the state and maps the new state to a pick from 1 to the given range. The low byte
 * carries over between draws, while the clock sets the bits above it before each step, so state
 * and clock alone decide the result. A last check covers the count returned for a play speed.
 */
#include "platform/random_draw.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/busy_pause.hpp"

namespace vortelan {
namespace {

TEST(RandomDraw, FirstDrawFromTheInitialStateFollowsTheGenerator) {
    const double clock = 43200.0;
    // Only the upper half of the double's bit pattern counts: for 43200.0 it is 0x40E51800, and
    // its two 16-bit halves XOR to 0x58E5.
    const auto h = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(clock) >> 32);
    const std::uint32_t seeded = ((((h ^ (h >> 16)) & 0xFFFF)) << 8) | (327680 & 0xFF);
    // With a low byte of 0 the seeded state is 0x58E500, which steps to 9236419. The pick is then
    // 64 * 9236419 / 16777216 = 35.2, cut to 35, plus 1.
    const std::uint32_t next = static_cast<std::uint32_t>((seeded * 16598013ULL + 12820163ULL) % (1U << 24));

    RandomGenerator generator;
    EXPECT_EQ(generator.state(), 327680U);
    const int pick = generator.draw(64, clock);
    EXPECT_EQ(generator.state(), next);
    EXPECT_EQ(pick, static_cast<int>(64.0 * next / 16777216.0) + 1);
}

TEST(RandomDraw, TheClockSetsTheMiddleBitsAndKeepsTheLowBits) {
    RandomGenerator a;
    RandomGenerator b;
    a.draw(8, 100.0);
    b.draw(8, 100.0);
    EXPECT_EQ(a.state(), b.state());  // a replay with the same clock gives the same draws
    // The modulus 2^24 is a multiple of 256, so the new low byte follows from the old one alone: 0
    // becomes 195, then 122.
    const std::uint32_t low = a.state() & 0xFF;
    a.draw(8, 100.0);
    b.draw(8, 70000.0);
    // Same low byte going in, so the same low byte coming out; the middle differs.
    EXPECT_EQ(a.state() & 0xFF, b.state() & 0xFF);
    EXPECT_NE(a.state(), b.state());
    EXPECT_NE(low, a.state() & 0xFF);
}

TEST(RandomDraw, RestartGoesBackToTheInitialState) {
    RandomGenerator generator;
    const int first = generator.draw(16, 5000.25);
    generator.draw(16, 5000.25);
    generator.restart();
    EXPECT_EQ(generator.state(), RandomGenerator::kInitialState);
    EXPECT_EQ(generator.draw(16, 5000.25), first);
}

// Within one step of the clock, 256 draws give every value, and draws that
// started from any state do so: the drawing loops of the game always end.
TEST(RandomDraw, Every256DrawsWithinOneClockStepGiveEveryValue) {
    const std::vector<double> clocks = {0.0, 0.0549, 1.0, 43200.0, 43210.98901, 86399.945, 12345.678};
    // An even spread would be 16 hits a value for 16 values and 4 for 64; these floors allow some
    // unevenness but no gap.
    const std::map<int, int> least_count = {{2, 11}, {4, 11}, {8, 11}, {16, 11}, {64, 2}};
    for (double clock : clocks) {
        for (std::uint32_t warm_up : {0U, 1U, 77U}) {
            RandomGenerator generator;
            for (std::uint32_t i = 0; i < warm_up; ++i) generator.draw(64, clock + 1.0);
            for (const auto& [n, least] : least_count) {
                SCOPED_TRACE(testing::Message() << "clock " << clock << " n " << n << " warm-up " << warm_up);
                std::vector<int> seen(static_cast<std::size_t>(n) + 1, 0);
                for (int i = 0; i < 256; ++i) {
                    const int pick = generator.draw(n, clock);
                    // ASSERT rather than EXPECT, because the pick is used as an index into seen.
                    ASSERT_GE(pick, 1);
                    ASSERT_LE(pick, n);
                    ++seen[static_cast<std::size_t>(pick)];
                }
                for (int v = 1; v <= n; ++v)
                    EXPECT_GE(seen[static_cast<std::size_t>(v)], least) << "value " << v;
            }
        }
    }
}

TEST(BusyPause, CountsPastThePlaySpeed) {
    for (std::int64_t speed : {1, 2, 1000, 123456}) EXPECT_EQ(play_speed_delay(speed), speed + 1);
    EXPECT_EQ(play_speed_delay(0), 1);
}

}  // namespace
}  // namespace vortelan
