/*
 * Finds the cell where a side completes four, or else the cell that blocks the opponent's.
 */
#pragma once

#include "board/cells.hpp"
#include "board/game_state.hpp"

namespace vortelan {

void find_win_or_block(GameState& state, Side side);
inline void find_win_or_block_x(GameState& state) { find_win_or_block(state, Side::X); }
inline void find_win_or_block_o(GameState& state) { find_win_or_block(state, Side::O); }

}  // namespace vortelan
