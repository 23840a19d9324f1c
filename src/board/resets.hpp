#pragma once

#include "board/cells.hpp"
#include "board/game_state.hpp"

namespace vortelan {

// Sets back every value of lifetime game and turn, and most working values.
void reset_game(GameState& state);
// The new game's board: every cell empty, only row 1 playable.
void set_up_empty_board(GameState& state);

void reset_evaluation(GameState& state, Side side);
inline void reset_evaluation_x(GameState& state) { reset_evaluation(state, Side::X); }
inline void reset_evaluation_o(GameState& state) { reset_evaluation(state, Side::O); }

void add_column_bonus(GameState& state, Side side);
inline void add_column_bonus_x(GameState& state) { add_column_bonus(state, Side::X); }
inline void add_column_bonus_o(GameState& state) { add_column_bonus(state, Side::O); }

}  // namespace vortelan
