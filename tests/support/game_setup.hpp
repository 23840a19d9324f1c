#pragma once

#include <initializer_list>
#include <string_view>

#include "board/cells.hpp"
#include "board/game_state.hpp"
#include "board/resets.hpp"

namespace vortelan {

// The state as a new game leaves it: reset, every cell empty, row 1 playable.
inline GameState new_game_state() {
    GameState state;
    reset_game(state);
    set_up_empty_board(state);
    return state;
}

inline std::size_t at(std::string_view name) { return static_cast<std::size_t>(*cell_from_name(name)); }

// Puts marks straight on the board, with no move made.
inline void put(GameState& state, std::string_view mark, std::initializer_list<std::string_view> cells) {
    for (std::string_view name : cells) state.board_cell[at(name)] = std::string(mark);
}

}  // namespace vortelan
