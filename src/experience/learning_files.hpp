#pragma once

#include <optional>
#include <string_view>

#include "board/cells.hpp"
#include "board/game_state.hpp"
#include "experience/record_line.hpp"
#include "platform/files.hpp"

namespace vortelan {

inline constexpr const char* kXLearningFile = "VRTLNB8X8DATA1.TXT";
inline constexpr const char* kOLearningFile = "VRTLNB8X8DATA2.TXT";

// Adds the weights of the side's learning-file records whose key is `board_key`.
void score_from_learning_file(GameState& state, Folder& folder, Side side);
inline void score_from_learning_file_x(GameState& state, Folder& folder) {
    score_from_learning_file(state, folder, Side::X);
}
inline void score_from_learning_file_o(GameState& state, Folder& folder) {
    score_from_learning_file(state, folder, Side::O);
}

// The scoring of one file's bytes: adds the weights of the records keyed
// `board_key` to `scores`; returns the last record read, if any.
std::optional<LearningRecord> add_learned_weights(std::string_view file, std::string_view board_key,
                                                  CellScores& scores, ReadPath path = ReadPath::Fast);

// `learned_total` = the number of records in the side's learning file.
void count_learned_records(GameState& state, Folder& folder, Side side);
inline void count_learned_records_x(GameState& state, Folder& folder) {
    count_learned_records(state, folder, Side::X);
}
inline void count_learned_records_o(GameState& state, Folder& folder) {
    count_learned_records(state, folder, Side::O);
}

// Appends the finished game won by `winner` to the learning file of `file_side`.
void learn_win(GameState& state, Folder& folder, Side winner, Side file_side);
inline void learn_x_win_for_x(GameState& state, Folder& folder) { learn_win(state, folder, Side::X, Side::X); }
inline void learn_x_win_for_o(GameState& state, Folder& folder) { learn_win(state, folder, Side::X, Side::O); }
inline void learn_o_win_for_x(GameState& state, Folder& folder) { learn_win(state, folder, Side::O, Side::X); }
inline void learn_o_win_for_o(GameState& state, Folder& folder) { learn_win(state, folder, Side::O, Side::O); }

}  // namespace vortelan
