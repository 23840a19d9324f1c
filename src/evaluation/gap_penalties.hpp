/*
 * Lowers the score of the cell right below the gap of a three and marks that cell "N". These
 * passes must run before score_line_patterns, which gives marked cells no bonus.
 */
#pragma once

#include "board/cells.hpp"
#include "board/game_state.hpp"

namespace vortelan {

void mark_unsafe_cells_horizontal(GameState& state, Side side);
inline void mark_unsafe_cells_horizontal_x(GameState& state) { mark_unsafe_cells_horizontal(state, Side::X); }
inline void mark_unsafe_cells_horizontal_o(GameState& state) { mark_unsafe_cells_horizontal(state, Side::O); }

void mark_unsafe_cells_diagonal(GameState& state, Side side);
inline void mark_unsafe_cells_diagonal_x(GameState& state) { mark_unsafe_cells_diagonal(state, Side::X); }
inline void mark_unsafe_cells_diagonal_o(GameState& state) { mark_unsafe_cells_diagonal(state, Side::O); }

}  // namespace vortelan
