/*
 * Adds bonuses to the blanks of both sides' twos and threes, skipping cells the gap passes have
 * marked.
 */
#pragma once

#include "board/cells.hpp"
#include "board/game_state.hpp"

namespace vortelan {

void score_line_patterns(GameState& state, Side side);
inline void score_line_patterns_x(GameState& state) { score_line_patterns(state, Side::X); }
inline void score_line_patterns_o(GameState& state) { score_line_patterns(state, Side::O); }

}  // namespace vortelan
