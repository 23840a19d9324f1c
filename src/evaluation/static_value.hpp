#pragma once

#include "board/cells.hpp"
#include "board/game_state.hpp"

namespace vortelan {

// Adds the side's whole-board static value to its static total.
void total_static_value(GameState& state, Side side);
inline void total_static_value_x(GameState& state) { total_static_value(state, Side::X); }
inline void total_static_value_o(GameState& state) { total_static_value(state, Side::O); }

}  // namespace vortelan
