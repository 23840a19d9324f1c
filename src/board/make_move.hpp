#pragma once

#include "board/game_state.hpp"
#include "platform/files.hpp"
#include "platform/screen.hpp"

namespace vortelan {

// Applies `move_text` for `mover_mark`, or only redraws the board when
// `mover_mark` is "". Draws on the screen and appends the move record to
// the games record file in the folder.
void make_move(GameState& state, Screen& screen, Folder& folder);

}  // namespace vortelan
