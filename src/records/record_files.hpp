#pragma once

#include "board/game_state.hpp"
#include "platform/files.hpp"

namespace vortelan {

void clear_games_record(GameState& state, Folder& folder);
void clear_boards_record(GameState& state, Folder& folder);
void append_move_record(GameState& state, Folder& folder);
// The move record step that make_move runs: append_move_record into the folder.
inline auto move_record_step(Folder& folder) {
    return [&folder](GameState& state) { append_move_record(state, folder); };
}
void append_final_board(GameState& state, Folder& folder);
void append_games_separator(GameState& state, Folder& folder);
void append_boards_separator(GameState& state, Folder& folder);

}  // namespace vortelan
