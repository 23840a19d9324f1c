/*
 * Puts one move on the board and brings the values derived from it up to date: move number, keys,
 * history, line texts, win flags, playable cells and turn flags. The screen is redrawn once the
 * piece is placed, before the keys and flags change. Later steps read what earlier ones wrote, so
 * their order matters. An empty mover_mark makes the call a plain redraw that leaves the game
 * state as it was.
 */
#include "board/make_move.hpp"

#include "board/board_display.hpp"
#include "board/cells.hpp"
#include "board/line_table.hpp"

namespace vortelan {

namespace {

std::string joined(const CellTexts& cells) {
    std::string key;
    key.reserve(kCells);
    for (const std::string& cell : cells) key += cell;
    return key;
}

// Vertical lines first, then horizontal, then the two diagonal groups; within
// each group "OOOO" before "XXXX". The flags are only ever raised.
void test_four_in_a_row(GameState& state) {
    constexpr int group_ends[] = {40, 80, 105, 130};
    int first = 0;
    for (int end : group_ends) {
        for (int n = first; n < end; ++n) {
            if (state.line_text[static_cast<std::size_t>(n)] == "OOOO") state.o_four_found = 1;
        }
        for (int n = first; n < end; ++n) {
            if (state.line_text[static_cast<std::size_t>(n)] == "XXXX") state.x_four_found = 1;
        }
        first = end;
    }
}

void open_cells_above(GameState& state) {
    for (int column = 0; column < kColumns; ++column) {
        for (int row_index = 0; row_index < 7; ++row_index) {
            const auto below = static_cast<std::size_t>(cell_index(column, row_index));
            // Cells are numbered up each column, so below + 1 is the cell above; stopping at row
            // index 6 keeps the step from running into the next column.
            if (state.board_cell[below] != " ") state.playable_mark[below + 1] = " ";
        }
    }
}

// The flag raised depends on game type and mover; play_chosen_move reads it to decide whose turn
// follows.
void set_moved_flag(GameState& state) {
    const bool x = state.mover_mark == "X";
    const bool o = state.mover_mark == "O";
    switch (state.game_type) {
        case 1:
            if (x) state.computer_x_moved = 1;
            if (o) state.human_o_moved = 1;
            break;
        case 2:
            if (x) state.computer_x_moved = 1;
            if (o) state.computer_o_moved = 1;
            break;
        case 3:
            if (x) state.computer_x_moved = 1;
            if (o) state.random_o_moved = 1;
            break;
        case 4:
            if (x) state.human_x_moved = 1;
            if (o) state.human_o_moved = 1;
            break;
        default:
            break;
    }
}

}  // namespace

void make_move(GameState& state, Screen& screen, const MoveRecordStep& record_move) {
    if (state.mover_mark.empty()) {
        draw_board(state, screen);
        return;
    }

    // Legality is the caller's; only an empty cell takes the mark.
    const std::optional<int> cell = cell_from_name(state.move_text);
    if (cell && state.board_cell[static_cast<std::size_t>(*cell)] == " ") {
        state.board_cell[static_cast<std::size_t>(*cell)] = state.mover_mark;
    }
    ++state.move_count;
    state.move_number_text = two_digit_number(state.move_count);
    // Two blanks mean no number yet, as reset_game leaves it, so a numbered cell keeps its first
    // number.
    if (cell && state.cell_move_number[static_cast<std::size_t>(*cell)] == "  ") {
        state.cell_move_number[static_cast<std::size_t>(*cell)] = state.move_number_text;
    }
    state.last_move_text = state.move_text;
    state.last_mover_mark = state.mover_mark;

    draw_board(state, screen);

    // Stores the side opposite to the one that made move 1; reset_game leaves the value in place.
    if (state.move_count == 1) {
        if (state.mover_mark == "O") state.first_mover = "X";
        if (state.mover_mark == "X") state.first_mover = "O";
    }

    // A filled cell whose key is still # is the one just played, so earlier pieces keep the mark
    // they were given. After X opens on A1 the key starts with X and the swapped key with O.
    for (std::size_t k = 0; k < kCells; ++k) {
        if (state.board_cell[k] != " " && state.key_cell[k] == "#") state.key_cell[k] = state.mover_mark;
    }
    if (state.mover_mark == "O") state.other_mark = "X";
    if (state.mover_mark == "X") state.other_mark = "O";
    for (std::size_t k = 0; k < kCells; ++k) {
        if (state.board_cell[k] != " " && state.swapped_key_cell[k] == "#") {
            state.swapped_key_cell[k] = state.other_mark;
        }
    }
    state.board_key = joined(state.key_cell);
    state.swapped_board_key = joined(state.swapped_key_cell);

    // A 65th move has no history entry to take it.
    if (state.move_count >= 1 && state.move_count <= kMoves) {
        const auto m = static_cast<std::size_t>(state.move_count - 1);
        state.key_history[m] = state.board_key;
        state.swapped_key_history[m] = state.swapped_board_key;
        state.move_history[m] = state.move_text;
    }

    // The four-in-a-row test compares line_text, which shows the board before this move until it
    // is rebuilt.
    build_line_texts(state);
    test_four_in_a_row(state);
    open_cells_above(state);
    record_move(state);

    if (state.move_count > 63) state.board_full = 1;
    set_moved_flag(state);
}

}  // namespace vortelan
