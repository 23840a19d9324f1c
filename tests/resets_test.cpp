/*
 * Checks the resets and the column bonus by starting from a GameState with known contents, calling
 * the function and comparing single fields. The ResetGame tests share played_state as a used game,
 * so a field that the reset skips shows up as a wrong value. One of them covers the fields that
 * must go back, the other those that must survive from game to game. The later tests cover
 * set_up_empty_board, which has to run after reset_game, and the calls made for one side at a
 * time, whose effects must stay on that side.
 */
#include "board/resets.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/game_setup.hpp"

namespace vortelan {
namespace {

// A state in which every value differs from what the reset gives.
GameState played_state() {
    // Each field set here is read by one of the two ResetGame tests. A field newly handled by
    // reset_game needs a used value here as well: left at its default, it could pass the check
    // without the reset having touched it.
    GameState s;
    s.board_cell.fill("X");
    s.playable_mark.fill("#");
    s.cell_move_number.fill("17");
    s.key_cell.fill("O");
    s.swapped_key_cell.fill("X");
    s.board_key = "XO";
    s.swapped_board_key = "OX";
    s.move_count = 37;
    s.key_history.fill("k");
    s.swapped_key_history.fill("s");
    s.move_history.fill("D4");
    s.line_text.fill("XXXX");
    s.x_move_score.fill(-1999.0);
    s.o_move_score.fill(81.0);
    s.x_unsafe_mark.fill("N");
    s.o_unsafe_mark.fill("N");
    s.x_own_three_penalty = -1000;
    s.x_foe_three_penalty = -2000;
    s.o_own_three_penalty = -1000;
    s.o_foe_three_penalty = -2000;
    s.move_text = "D4";
    s.mover_mark = "X";
    s.other_mark = "O";
    s.human_x_moved = s.human_o_moved = s.computer_x_moved = s.computer_o_moved = s.random_o_moved = 1;
    s.x_score_threshold = s.o_score_threshold = 5.0;
    s.x_column_tried.fill(1);
    s.o_column_tried.fill(1);
    s.x_win_found = s.x_block_found = s.o_win_found = s.o_block_found = 1;
    s.x_four_found = s.o_four_found = s.board_full = 1;
    s.games_to_play = 3;
    s.games_played = 4;
    s.x_wins = 2;
    s.o_wins = 1;
    s.draws = 1;
    s.learned_total = 90;
    s.learn_out_weight = 12;
    s.learn_out_count = 1;
    s.game_type = 3;
    s.mode_choice = "R";
    s.first_mover = "O";
    s.first_mover_answer = "X";
    s.play_speed = 500;
    s.quit_answer = "n";
    s.last_move_text = "D4";
    s.last_mover_mark = "X";
    s.move_number_text = "37";
    s.last_result = "(X)WIN!";
    s.x_learn_in_key = s.o_learn_in_key = "key";
    s.x_learn_in_cell = s.o_learn_in_cell = "A1";
    s.x_learn_in_weight = s.o_learn_in_weight = 3.0;
    s.x_learn_in_count = s.o_learn_in_count = 1.0;
    s.x_learning_file_name = "VRTLNB8X8DATA1.TXT";
    s.o_learning_file_name = "VRTLNB8X8DATA2.TXT";
    s.games_file_name = "LASTGAMESSAVED.TXT";
    s.boards_file_name = "LASTBOARDSSAVED.TXT";
    s.x_static_total = s.o_static_total = 81.0;
    s.static_total_sum = 162.0;
    s.x_static_share = s.o_static_share = 50.0;
    s.random_pick = 7;
    s.delay_counter = 500;
    return s;
}

TEST(ResetGame, SetsBackEveryValueOfTheGame) {
    GameState s = played_state();
    reset_game(s);

    // "Nothing here" is written differently from array to array: one space on the board, two
    // spaces in cell_move_number, "#" in the key cells, an empty string in the unsafe marks. The
    // comparisons are exact, so mixing these up fails.
    for (std::size_t k = 0; k < kCells; ++k) {
        EXPECT_EQ(s.board_cell[k], " ");
        EXPECT_EQ(s.playable_mark[k], " ");  // every cell until the board is set up
        EXPECT_EQ(s.cell_move_number[k], "  ");
        EXPECT_EQ(s.key_cell[k], "#");
        EXPECT_EQ(s.swapped_key_cell[k], "#");
        // Move scores restart at 1.0, not at 0. The column bonus test below has the same base, as
        // in 1 + 80 = 81 for a piece in column D.
        EXPECT_EQ(s.x_move_score[k], 1.0);
        EXPECT_EQ(s.o_move_score[k], 1.0);
        EXPECT_EQ(s.x_unsafe_mark[k], "");
        EXPECT_EQ(s.o_unsafe_mark[k], "");
    }
    // The key has one character per cell, so an 8 by 8 board without pieces gives 64 of them.
    EXPECT_EQ(s.board_key, std::string(64, '#'));
    EXPECT_EQ(s.swapped_board_key, std::string(64, '#'));
    EXPECT_EQ(s.move_count, 0);
    for (std::size_t m = 0; m < kMoves; ++m) {
        EXPECT_EQ(s.key_history[m], "");
        EXPECT_EQ(s.swapped_key_history[m], "");
        EXPECT_EQ(s.move_history[m], "#");
    }
    for (const std::string& text : s.line_text) EXPECT_EQ(text, "");
    EXPECT_EQ(s.move_text, "");
    EXPECT_EQ(s.mover_mark, "");
    EXPECT_EQ(s.other_mark, "");
    // A braced list gives `flag` a single deduced type, so the entries must share it. random_pick
    // is checked here too, although it holds a number (7 in played_state) and not a flag.
    for (auto flag : {s.human_x_moved, s.human_o_moved, s.computer_x_moved, s.computer_o_moved,
                      s.random_o_moved, s.x_win_found, s.x_block_found, s.o_win_found, s.o_block_found,
                      s.x_four_found, s.o_four_found, s.board_full, s.random_pick}) {
        EXPECT_EQ(flag, 0);
    }
    EXPECT_EQ(s.x_score_threshold, 0.0);
    EXPECT_EQ(s.o_score_threshold, 0.0);
    for (std::size_t c = 0; c < kColumns; ++c) {
        EXPECT_EQ(s.x_column_tried[c], 0);
        EXPECT_EQ(s.o_column_tried[c], 0);
    }
    EXPECT_EQ(s.learned_total, 0);
    EXPECT_EQ(s.learn_out_weight, 0);
    EXPECT_EQ(s.learn_out_count, 0);
    EXPECT_EQ(s.last_move_text, "");
    EXPECT_EQ(s.last_mover_mark, "");
    EXPECT_EQ(s.move_number_text, "");
    // The list holds pointers because a braced list of strings would copy each one.
    for (const std::string* text :
         {&s.x_learn_in_key, &s.x_learn_in_cell, &s.o_learn_in_key, &s.o_learn_in_cell,
          &s.x_learning_file_name, &s.o_learning_file_name, &s.games_file_name, &s.boards_file_name}) {
        EXPECT_EQ(*text, "");
    }
    for (double value :
         {s.x_learn_in_weight, s.x_learn_in_count, s.o_learn_in_weight, s.o_learn_in_count, s.x_static_total,
          s.o_static_total, s.static_total_sum, s.x_static_share, s.o_static_share}) {
        EXPECT_EQ(value, 0.0);
    }
}

TEST(ResetGame, LeavesTheSeriesValuesAlone) {
    // The untouched copy supplies the expected values, so this test need not change when
    // played_state picks other numbers. The four penalties are the exception: they are compared
    // with literals.
    const GameState before = played_state();
    GameState s = before;
    reset_game(s);

    EXPECT_EQ(s.x_own_three_penalty, -1000);
    EXPECT_EQ(s.x_foe_three_penalty, -2000);
    EXPECT_EQ(s.o_own_three_penalty, -1000);
    EXPECT_EQ(s.o_foe_three_penalty, -2000);
    EXPECT_EQ(s.games_to_play, before.games_to_play);
    EXPECT_EQ(s.games_played, before.games_played);
    EXPECT_EQ(s.x_wins, before.x_wins);
    EXPECT_EQ(s.o_wins, before.o_wins);
    EXPECT_EQ(s.draws, before.draws);
    EXPECT_EQ(s.game_type, before.game_type);
    EXPECT_EQ(s.mode_choice, before.mode_choice);
    EXPECT_EQ(s.first_mover, before.first_mover);
    EXPECT_EQ(s.first_mover_answer, before.first_mover_answer);
    EXPECT_EQ(s.play_speed, before.play_speed);
    EXPECT_EQ(s.quit_answer, before.quit_answer);
    EXPECT_EQ(s.last_result, before.last_result);
    EXPECT_EQ(s.delay_counter, before.delay_counter);
}

// reset_game alone leaves a space, the playable sign, in each cell, and set_up_empty_board then
// has to put "#" on rows 2 to 8. With the two calls swapped, the reset would turn those marks back
// into spaces. Rows count from 0, so A1 (row 0) gets " " and A2 (row 1) gets "#".
TEST(SetUpEmptyBoard, OnlyRow1IsPlayable) {
    GameState s = played_state();
    reset_game(s);
    set_up_empty_board(s);
    for (int cell = 0; cell < kCells; ++cell) {
        const auto k = static_cast<std::size_t>(cell);
        EXPECT_EQ(s.board_cell[k], " ");
        EXPECT_EQ(s.playable_mark[k], row_of(cell) == 0 ? " " : "#") << cell_name(cell);
    }
}

// After X's reset, O must still show the 81.0 and "N" from played_state; that is why the two
// resets are called one after the other and not together.
TEST(ResetEvaluation, ResetsOnlyTheOwnSide) {
    GameState s = played_state();
    reset_evaluation_x(s);
    for (std::size_t k = 0; k < kCells; ++k) {
        EXPECT_EQ(s.x_move_score[k], 1.0);
        EXPECT_EQ(s.x_unsafe_mark[k], "");
        EXPECT_EQ(s.o_move_score[k], 81.0);
        EXPECT_EQ(s.o_unsafe_mark[k], "N");
    }
    reset_evaluation_o(s);
    for (std::size_t k = 0; k < kCells; ++k) {
        EXPECT_EQ(s.o_move_score[k], 1.0);
        EXPECT_EQ(s.o_unsafe_mark[k], "");
    }
}

// The bonus goes to the cell a piece stands on and depends on its column alone: 20 in A, 40 in B,
// 60 in C and F, 80 in D and E. E1 and E7 therefore both reach 1 + 80 = 81.
TEST(ColumnBonus, LandsOnTheSidesOwnPiecesByColumn) {
    GameState s = new_game_state();
    add_column_bonus_x(s);
    // Comparing the whole array with a fresh state also catches a bonus given to an empty cell.
    EXPECT_EQ(s.x_move_score, new_game_state().x_move_score);  // no X on the board

    put(s, "X", {"D1", "E1", "A8", "B5", "F2", "E7"});
    put(s, "O", {"C1"});
    add_column_bonus_x(s);
    add_column_bonus_o(s);
    for (int cell = 0; cell < kCells; ++cell) {
        const auto k = static_cast<std::size_t>(cell);
        const std::string name = cell_name(cell);
        double x_expected = 1.0;
        if (name == "D1" || name == "E1" || name == "E7") x_expected = 81.0;
        if (name == "A8") x_expected = 21.0;
        if (name == "B5") x_expected = 41.0;
        if (name == "F2") x_expected = 61.0;
        EXPECT_EQ(s.x_move_score[k], x_expected) << name;
        // O's single piece gives 1 + 60 = 61 on C1, while X's score for that same cell stays at
        // 1.0.
        EXPECT_EQ(s.o_move_score[k], name == "C1" ? 61.0 : 1.0) << name;
    }

    add_column_bonus_x(s);  // without a reset the bonus adds up
    // The first call met no X and added nothing, the second took D1 from 1 to 81, and this one
    // adds another 80.
    EXPECT_EQ(s.x_move_score[at("D1")], 161.0);
}

}  // namespace
}  // namespace vortelan
