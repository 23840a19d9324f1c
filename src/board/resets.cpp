/*
 * Puts the shared state back to starting values at several scopes: a whole game, the board alone,
 * or one side's evaluation. The blank, two-blank and # fillings are markers that other code
 * compares against, so changing one means changing make_move or the column choice too.
 * set_up_empty_board has to follow reset_game, because the reset marks the whole board as
 * playable. The column bonus is added on top of whatever scores stand when it runs.
 */
#include "board/resets.hpp"

#include "board/side_tables.hpp"
#include "board/weights.hpp"

namespace vortelan {

// Series values, the gap penalties and the typed answers are left alone:
// they carry over from game to game.
void reset_game(GameState& state) {
    state.x_column_tried.fill(0);
    state.o_column_tried.fill(0);

    state.x_learning_file_name.clear();
    state.o_learning_file_name.clear();
    state.games_file_name.clear();
    state.boards_file_name.clear();

    state.move_number_text.clear();
    state.cell_move_number.fill("  ");
    state.last_mover_mark.clear();
    state.last_move_text.clear();

    state.x_learn_in_key.clear();
    state.x_learn_in_cell.clear();
    state.x_learn_in_weight = 0.0;
    state.x_learn_in_count = 0.0;
    state.x_score_threshold = 0.0;
    state.o_learn_in_key.clear();
    state.o_learn_in_cell.clear();
    state.o_learn_in_weight = 0.0;
    state.o_learn_in_count = 0.0;
    state.o_score_threshold = 0.0;

    state.x_static_total = 0.0;
    state.o_static_total = 0.0;
    state.x_static_share = 0.0;
    state.o_static_share = 0.0;
    state.static_total_sum = 0.0;

    state.random_pick = 0;

    // 64 # signs match what joining the freshly filled key_cell entries would give.
    state.board_key.assign(kCells, '#');
    state.swapped_board_key.assign(kCells, '#');

    state.move_count = 0;
    state.learn_out_weight = 0;
    state.learn_out_count = 0;
    state.learned_total = 0;

    state.mover_mark.clear();
    state.other_mark.clear();
    state.move_text.clear();

    state.x_win_found = 0;
    state.x_block_found = 0;
    state.o_win_found = 0;
    state.o_block_found = 0;

    state.human_x_moved = 0;
    state.human_o_moved = 0;
    state.computer_x_moved = 0;
    state.computer_o_moved = 0;
    state.random_o_moved = 0;

    state.board_cell.fill(" ");
    state.playable_mark.fill(" ");
    state.key_cell.fill("#");
    state.swapped_key_cell.fill("#");
    state.x_move_score.fill(1.0);
    state.o_move_score.fill(1.0);
    state.x_unsafe_mark.fill("");
    state.o_unsafe_mark.fill("");

    state.key_history.fill("");
    state.swapped_key_history.fill("");
    state.move_history.fill("#");
    state.line_text.fill("");

    state.o_four_found = 0;
    state.x_four_found = 0;
    state.board_full = 0;
}

void set_up_empty_board(GameState& state) {
    for (int cell = 0; cell < kCells; ++cell) {
        const auto k = static_cast<std::size_t>(cell);
        state.board_cell[k] = " ";
        // Row 1 is open from the start; # closes the cells above until make_move finds a piece
        // beneath them.
        state.playable_mark[k] = row_of(cell) == 0 ? " " : "#";
    }
}

void reset_evaluation(GameState& state, Side side) {
    // Both calls touch one side only, so the other side's scores and marks survive.
    move_scores(state, side).fill(1.0);
    unsafe_marks(state, side).fill("");
}

// Lands only on the side's own pieces: it can raise the highest score,
// never the score of a cell that can be played.
void add_column_bonus(GameState& state, Side side) {
    const std::string mark = side_mark(side);
    CellScores& scores = move_scores(state, side);
    for (int cell = 0; cell < kCells; ++cell) {
        const auto k = static_cast<std::size_t>(cell);
        // A piece on D1 with a score of 1 goes to 81, which can put the bar above the playable
        // cells; the choice then has to lower it.
        if (state.board_cell[k] == mark)
            scores[k] += column_weight[static_cast<std::size_t>(column_of(cell))];
    }
}

}  // namespace vortelan
