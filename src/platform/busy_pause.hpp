#pragma once

#include <cstdint>

namespace vortelan {

// The pause before a computer or random move and at a game's end: counts
// from 1 past `play_speed`, step by step, and nothing else. The result is
// the counter's last value (the game keeps it as `delay_counter`).
std::int64_t play_speed_delay(std::int64_t play_speed);

}  // namespace vortelan
