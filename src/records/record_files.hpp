#pragma once

#include "board/game_state.hpp"
#include "platform/files.hpp"

namespace vortelan {

void clear_games_record(GameState& state, Folder& folder);
void clear_boards_record(GameState& state, Folder& folder);
void append_move_record(GameState& state, Folder& folder);
void append_final_board(GameState& state, Folder& folder);
void append_games_separator(GameState& state, Folder& folder);
void append_boards_separator(GameState& state, Folder& folder);

}  // namespace vortelan
