#pragma once

#include <functional>

#include "board/game_state.hpp"
#include "platform/screen.hpp"

namespace vortelan {

// The step of a move call that appends the move record. The games record
// lives a floor above the board, so the caller passes the step in.
using MoveRecordStep = std::function<void(GameState&)>;

// Applies `move_text` for `mover_mark`, or only redraws the board when
// `mover_mark` is "". Draws on the screen and, once per applied move, runs
// `record_move` after the cell above has been opened.
void make_move(GameState& state, Screen& screen, const MoveRecordStep& record_move);

}  // namespace vortelan
