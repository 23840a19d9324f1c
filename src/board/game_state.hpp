#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vortelan {

inline constexpr int kCells = 64;
inline constexpr int kLines = 130;
inline constexpr int kColumns = 8;
inline constexpr int kMoves = 64;

using CellTexts = std::array<std::string, kCells>;
using CellScores = std::array<double, kCells>;

// Every value the routines share. Created once with "" and 0 everywhere;
// `reset_game` and `clear_all_variables` set the values back.
struct GameState {
    // The board and its derived forms (by cell index).
    CellTexts board_cell{};
    CellTexts playable_mark{};
    CellTexts cell_move_number{};
    CellTexts key_cell{};
    CellTexts swapped_key_cell{};
    std::string board_key;
    std::string swapped_board_key;

    // Move count and game history (by move number - 1).
    std::int64_t move_count = 0;
    std::array<std::string, kMoves> key_history{};
    std::array<std::string, kMoves> swapped_key_history{};
    std::array<std::string, kMoves> move_history{};

    // Line texts (by line number).
    std::array<std::string, kLines> line_text{};

    // Move scores, unsafe marks and gap penalties.
    CellScores x_move_score{};
    CellScores o_move_score{};
    CellTexts x_unsafe_mark{};
    CellTexts o_unsafe_mark{};
    std::int16_t x_own_three_penalty = 0;
    std::int16_t x_foe_three_penalty = 0;
    std::int16_t o_own_three_penalty = 0;
    std::int16_t o_foe_three_penalty = 0;

    // The move being made.
    std::string move_text;
    std::string mover_mark;
    std::string other_mark;

    // Turn flags of the driver.
    std::int16_t human_x_moved = 0;
    std::int16_t human_o_moved = 0;
    std::int16_t computer_x_moved = 0;
    std::int16_t computer_o_moved = 0;
    std::int16_t random_o_moved = 0;
    double x_score_threshold = 0.0;
    double o_score_threshold = 0.0;
    std::array<std::int16_t, kColumns> x_column_tried{};
    std::array<std::int16_t, kColumns> o_column_tried{};

    // Win, block, four-in-a-row and full-board flags.
    std::int16_t x_win_found = 0;
    std::int16_t x_block_found = 0;
    std::int16_t o_win_found = 0;
    std::int16_t o_block_found = 0;
    std::int16_t x_four_found = 0;
    std::int16_t o_four_found = 0;
    std::int16_t board_full = 0;

    // Counters and statistics.
    std::int64_t games_to_play = 0;
    std::int64_t games_played = 0;
    std::int64_t x_wins = 0;
    std::int64_t o_wins = 0;
    std::int64_t draws = 0;
    std::int64_t learned_total = 0;
    std::int64_t learn_out_weight = 0;
    std::int64_t learn_out_count = 0;

    // Game type, mode, first mover, play speed and typed answers.
    std::int16_t game_type = 0;
    std::string mode_choice;
    std::string first_mover;
    std::string first_mover_answer;
    std::int64_t play_speed = 0;
    std::string quit_answer;

    // Texts shown on the screen.
    std::string last_move_text;
    std::string last_mover_mark;
    std::string move_number_text;
    std::string last_result;

    // Fields of the last learning record read.
    std::string x_learn_in_key;
    std::string x_learn_in_cell;
    double x_learn_in_weight = 0.0;
    double x_learn_in_count = 0.0;
    std::string o_learn_in_key;
    std::string o_learn_in_cell;
    double o_learn_in_weight = 0.0;
    double o_learn_in_count = 0.0;

    // File names.
    std::string x_learning_file_name;
    std::string o_learning_file_name;
    std::string games_file_name;
    std::string boards_file_name;

    // Static values of the move record.
    double x_static_total = 0.0;
    double o_static_total = 0.0;
    double static_total_sum = 0.0;
    double x_static_share = 0.0;
    double o_static_share = 0.0;

    // Random draw and loop counter.
    std::int16_t random_pick = 0;
    std::int64_t delay_counter = 0;
};

}  // namespace vortelan
