#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/cells.hpp"
#include "board/game_state.hpp"

namespace vortelan {

// Cells given as names separated by blanks, as "A1 B2 C3".
inline std::vector<int> cells_named(std::string_view names) {
    std::vector<int> cells;
    for (std::size_t at = 0; at < names.size();) {
        if (names[at] == ' ') {
            ++at;
            continue;
        }
        cells.push_back(cell_from_name(names.substr(at, 2)).value());
        at += 2;
    }
    return cells;
}

// Gives every cell above a filled cell the playable mark " ", as the moves that fill them would.
inline void mark_playable_cells(GameState& state) {
    const std::string playable = " ";
    const std::string not_yet = "#";
    for (int cell = 0; cell < kCells; ++cell) {
        const bool above_filled = row_of(cell) > 0 && state.board_cell[cell - 1] != " ";
        state.playable_mark[cell] = row_of(cell) == 0 || above_filled ? playable : not_yet;
    }
}

// A board after both sides' turn resets: X and O on the named cells, every score 1.0, no unsafe mark.
// The board need not be reachable in play.
inline GameState layer_state(std::string_view x_cells, std::string_view o_cells) {
    // Whole strings rather than literals are assigned here: GCC 12 warns falsely (-Wrestrict) about
    // assigning a literal to a string in a loop once optimised.
    const std::string blank = " ";
    const std::string x = "X";
    const std::string o = "O";
    GameState state;
    state.board_cell.fill(blank);
    for (int cell : cells_named(x_cells)) state.board_cell[cell] = x;
    for (int cell : cells_named(o_cells)) state.board_cell[cell] = o;
    mark_playable_cells(state);
    state.x_move_score.fill(1.0);
    state.o_move_score.fill(1.0);
    state.x_unsafe_mark.fill(std::string());
    state.o_unsafe_mark.fill(std::string());
    return state;
}

}  // namespace vortelan
