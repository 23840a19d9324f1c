#pragma once

#include <optional>
#include <string_view>

#include "board/cells.hpp"
#include "board/game_state.hpp"
#include "experience/learning_index.hpp"
#include "experience/record_line.hpp"
#include "platform/files.hpp"

namespace vortelan {

inline constexpr const char* kXLearningFile = "VRTLNB8X8DATA1.TXT";
inline constexpr const char* kOLearningFile = "VRTLNB8X8DATA2.TXT";

// Adds the weights of the side's learning-file records whose key is
// `board_key`, through the side's index of its file.
void score_from_learning_file(GameState& state, Folder& folder, LearningIndexes& indexes, Side side);
inline void score_from_learning_file_x(GameState& state, Folder& folder, LearningIndexes& indexes) {
    score_from_learning_file(state, folder, indexes, Side::X);
}
inline void score_from_learning_file_o(GameState& state, Folder& folder, LearningIndexes& indexes) {
    score_from_learning_file(state, folder, indexes, Side::O);
}

// The scoring of one file's bytes read whole: adds the weights of the
// records keyed `board_key` to `scores`; returns the last record read, if any.
std::optional<LearningRecord> add_learned_weights(std::string_view file, std::string_view board_key,
                                                  CellScores& scores, ReadPath path = ReadPath::Fast);

// `learned_total` = the number of records in the side's learning file.
void count_learned_records(GameState& state, Folder& folder, LearningIndexes& indexes, Side side);
inline void count_learned_records_x(GameState& state, Folder& folder, LearningIndexes& indexes) {
    count_learned_records(state, folder, indexes, Side::X);
}
inline void count_learned_records_o(GameState& state, Folder& folder, LearningIndexes& indexes) {
    count_learned_records(state, folder, indexes, Side::O);
}

// Appends the finished game won by `winner` to the learning file of
// `file_side`, under the file's lock; the side's index, when given, takes
// the appended records from the bytes written.
void learn_win(GameState& state, Folder& folder, LearningIndexes* indexes, Side winner, Side file_side);
inline void learn_win(GameState& state, Folder& folder, Side winner, Side file_side) {
    learn_win(state, folder, nullptr, winner, file_side);
}
inline void learn_x_win_for_x(GameState& state, Folder& folder, LearningIndexes* indexes = nullptr) {
    learn_win(state, folder, indexes, Side::X, Side::X);
}
inline void learn_x_win_for_o(GameState& state, Folder& folder, LearningIndexes* indexes = nullptr) {
    learn_win(state, folder, indexes, Side::X, Side::O);
}
inline void learn_o_win_for_x(GameState& state, Folder& folder, LearningIndexes* indexes = nullptr) {
    learn_win(state, folder, indexes, Side::O, Side::X);
}
inline void learn_o_win_for_o(GameState& state, Folder& folder, LearningIndexes* indexes = nullptr) {
    learn_win(state, folder, indexes, Side::O, Side::O);
}

}  // namespace vortelan
