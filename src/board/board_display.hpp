#pragma once

#include "board/game_state.hpp"
#include "platform/screen.hpp"

namespace vortelan {

// Clears the screen, draws the board on rows 1-26, cursor to row 27 column 1.
void draw_board(const GameState& state, Screen& screen);

}  // namespace vortelan
