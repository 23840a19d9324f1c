/*
 * Clears the screen and prints the board with the highest row first, each cell as its label and
 * then its mark joined to its move number.
 */
#include "board/board_display.hpp"

#include <string>

#include "board/cells.hpp"

namespace vortelan {

namespace {

void empty_line(Screen& screen) {
    screen.print_text("");
    screen.end_line();
}

}  // namespace

void draw_board(const GameState& state, Screen& screen) {
    screen.clear_screen();
    empty_line(screen);
    empty_line(screen);
    // Row index 7 is printed first and 0 last, so row 0 ends up at the bottom.
    for (int row_index = 7; row_index >= 0; --row_index) {
        for (int column = 0; column < kColumns; ++column) {
            const int cell = cell_index(column, row_index);
            const auto k = static_cast<std::size_t>(cell);
            screen.print_item(cell_label(cell));
            screen.print_item(state.board_cell[k] + state.cell_move_number[k]);
        }
        screen.end_line();
        empty_line(screen);
        empty_line(screen);
    }
}

}  // namespace vortelan
