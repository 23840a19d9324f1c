#pragma once

#include "board/game_state.hpp"

namespace vortelan {

// The pause before a computer or random move and at a game's end: counts
// `delay_counter` from 1 past `play_speed`, step by step, and nothing else.
void play_speed_delay(GameState& state);

}  // namespace vortelan
