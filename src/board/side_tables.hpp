#pragma once

#include "board/cells.hpp"
#include "board/game_state.hpp"

namespace vortelan {

// The move scores and unsafe marks of one side.
inline CellScores& move_scores(GameState& state, Side side) {
    return side == Side::X ? state.x_move_score : state.o_move_score;
}

inline CellTexts& unsafe_marks(GameState& state, Side side) {
    return side == Side::X ? state.x_unsafe_mark : state.o_unsafe_mark;
}

}  // namespace vortelan
