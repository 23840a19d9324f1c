#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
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

// How long the program's end waits for each lock of a file that still has
// blocks kept back: longer than a game does, as nothing else waits then.
inline constexpr std::chrono::milliseconds kExitLockWait{3000};

// The blocks of won games that a learning file could not take yet, as
// another copy held its lock. Each side's blocks stay here, in order, until
// that file's next append that gets the lock, or the program's end. The
// program and whatever ends it, perhaps on another thread, share it: each
// works on it only while holding `guard()`.
class LearningBacklog {
public:
    struct Block {
        std::string bytes;
        std::int64_t records = 0;
    };

    std::mutex& guard() { return guard_; }
    Block& kept(Side side) { return side == Side::X ? x_ : o_; }

    // True once records kept back could not be written at the program's end.
    bool lost() const { return lost_; }
    void note_lost() { lost_ = true; }

private:
    std::mutex guard_;
    Block x_;
    Block o_;
    bool lost_ = false;
};

// Appends the finished game won by `winner` to the learning file of
// `file_side`, only as the holder of the file's lock. Without the lock, the
// game's block joins the backlog, when given, and is otherwise left out;
// blocks kept back land, in order, before the game's own. The side's index,
// when given, takes the appended records from the bytes written.
void learn_win(GameState& state, Folder& folder, LearningIndexes* indexes, LearningBacklog* backlog, Side winner,
               Side file_side);
inline void learn_win(GameState& state, Folder& folder, Side winner, Side file_side) {
    learn_win(state, folder, nullptr, nullptr, winner, file_side);
}
inline void learn_x_win_for_x(GameState& state, Folder& folder, LearningIndexes* indexes = nullptr,
                              LearningBacklog* backlog = nullptr) {
    learn_win(state, folder, indexes, backlog, Side::X, Side::X);
}
inline void learn_x_win_for_o(GameState& state, Folder& folder, LearningIndexes* indexes = nullptr,
                              LearningBacklog* backlog = nullptr) {
    learn_win(state, folder, indexes, backlog, Side::X, Side::O);
}
inline void learn_o_win_for_x(GameState& state, Folder& folder, LearningIndexes* indexes = nullptr,
                              LearningBacklog* backlog = nullptr) {
    learn_win(state, folder, indexes, backlog, Side::O, Side::X);
}
inline void learn_o_win_for_o(GameState& state, Folder& folder, LearningIndexes* indexes = nullptr,
                              LearningBacklog* backlog = nullptr) {
    learn_win(state, folder, indexes, backlog, Side::O, Side::O);
}

// At the program's end: lands every block kept back, waiting up to
// `lock_wait` for each file's lock. What still cannot land is given up and
// told in `report`, one line naming each file and its number of records.
// False once any records were given up, by this call or an earlier one.
bool land_kept_blocks(LearningBacklog& backlog, Folder& folder, std::string& report,
                      std::chrono::milliseconds lock_wait = kExitLockWait);

}  // namespace vortelan
