/*
 * Draws game states on a TextScreen and compares the resulting rows with lines built here by hand.
 * The layout under test puts board row 8 on screen row 3 and each lower row three further down,
 * with nine screen columns to a cell. The cases cover an empty board over old text, marks with
 * move numbers, and a repeated redraw.
 */
#include "board/board_display.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_screen.hpp"
#include "support/game_setup.hpp"

namespace vortelan {
namespace {

// The row line of an empty board row, as 75 characters.
std::string empty_row_line(int row) {
    // Column A takes 12 characters and B to H take 9 each: 12 + 7 * 9 = 75. The four blanks after
    // "=" are a gap, the mark's place and two places for the move number.
    const std::string digit = std::to_string(row);
    std::string line = "     A" + digit + "=    ";
    for (char column = 'B'; column <= 'H'; ++column) line += std::string("  ") + column + digit + "=    ";
    return line;
}

// Board row 8 gives screen row 3, row 4 gives 15 and row 1 gives 24.
int screen_row_of(int board_row) { return 3 + 3 * (8 - board_row); }

TEST(BoardDisplay, EmptyBoardFillsRows1To26AndLeavesTheCursorOnRow27) {
    const GameState state = new_game_state();
    TextScreen screen;
    // Text at the cursor and on row 28, outside the board's rows, shows that drawing clears the
    // whole screen first.
    screen.print_text("old text");
    screen.put_row(28, "below the board");
    draw_board(state, screen);

    EXPECT_EQ(empty_row_line(8).size(), 75U);
    EXPECT_EQ(empty_row_line(8).substr(0, 9), "     A8= ");
    EXPECT_EQ(empty_row_line(8).substr(71), "    ");
    for (int r = 1; r <= 30; ++r) {
        SCOPED_TRACE(r);
        const bool row_line = r >= 3 && r <= 24 && r % 3 == 0;
        const std::string expected =
            row_line ? empty_row_line(8 - (r - 3) / 3) + std::string(5, ' ') : std::string(80, ' ');
        EXPECT_EQ(screen.row(r), expected);
    }
    EXPECT_EQ(screen.cursor_row(), 27);
    EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(BoardDisplay, EachCellShowsItsMarkAndMoveNumberInItsColumns) {
    GameState state = new_game_state();
    for (int column = 0; column < 8; ++column) {
        const std::size_t k = static_cast<std::size_t>(cell_index(column, 3));  // row 4
        state.board_cell[k] = column % 2 == 0 ? "X" : "O";
        state.cell_move_number[k] = two_digit_number(column + 7);
    }
    TextScreen screen;
    draw_board(state, screen);

    const std::string_view line = screen.row(screen_row_of(4));
    for (int j = 0; j < 8; ++j) {
        SCOPED_TRACE(j);
        // Column A has its mark in screen column 10 and B in 19; the "=" stands two columns before
        // the mark.
        const auto value_column = static_cast<std::size_t>(10 + 9 * j);  // 1-based screen column
        EXPECT_EQ(line[value_column - 1], j % 2 == 0 ? 'X' : 'O');
        EXPECT_EQ(line.substr(value_column, 2), two_digit_number(j + 7));
        EXPECT_EQ(line[value_column - 3], '=');
    }
    EXPECT_EQ(line.substr(0, 12), "     A4= X07");  // the seventh move, made by X
    EXPECT_EQ(line.substr(75), "     ");
    EXPECT_EQ(screen.row(screen_row_of(5)), empty_row_line(5) + "     ");
}

TEST(BoardDisplay, FirstTwoMovesOnRow1) {
    GameState state = new_game_state();
    state.board_cell[at("D1")] = "X";
    state.cell_move_number[at("D1")] = "01";
    state.board_cell[at("E1")] = "O";
    state.cell_move_number[at("E1")] = "02";
    TextScreen screen;
    draw_board(state, screen);

    std::string expected = empty_row_line(1) + "     ";
    // Offsets count from 0: D is the fourth column, so its mark is in screen column 10 + 9 * 3 =
    // 37, offset 36.
    expected.replace(36, 3, "X01");
    expected.replace(45, 3, "O02");
    EXPECT_EQ(screen.row(24), expected);
}

TEST(BoardDisplay, ARedrawGivesTheSameScreen) {
    GameState state = new_game_state();
    state.board_cell[at("H8")] = "O";
    state.cell_move_number[at("H8")] = "64";
    TextScreen first;
    draw_board(state, first);
    TextScreen second;
    draw_board(state, second);
    // Leftover text and a moved cursor must not show in the next drawing.
    second.print_text("  LAST MOVE = (H8)");
    draw_board(state, second);
    for (int r = 1; r <= 30; ++r) EXPECT_EQ(first.row(r), second.row(r)) << r;
    EXPECT_EQ(first.row(3).substr(72, 3), "O64");
}

}  // namespace
}  // namespace vortelan
