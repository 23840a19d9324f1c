#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// How many bytes of records a learning file's kept blocks may hold, some ten
// thousand games: a file that never takes them must not exhaust the memory
// in a long series.
inline constexpr std::size_t kMostKeptBytes = std::size_t{64} << 20;

// The blocks of won games that a learning file has not taken yet: another
// copy held its lock, its end could not be mended, the write failed, or the
// file could not be opened. Each side's blocks stay here, in order, until
// that file's next append that gets the lock, or the program's end, which
// lands them or names them. The program and its end, perhaps on another
// thread, share it.
class LearningBacklog {
public:
    struct Block {
        std::string bytes;
        std::int64_t records = 0;
        // Records past the most that may be kept: given up, and named at the end.
        std::int64_t given_up = 0;
    };

    // `ending_waits` is for tests alone, to hold a race at its point: it is
    // called when the program's end finds a won game's learning under way,
    // just before it waits for it. The program passes none.
    explicit LearningBacklog(std::function<void()> ending_waits = {}, std::size_t most_kept_bytes = kMostKeptBytes)
        : ending_waits_(std::move(ending_waits)), most_kept_bytes_(most_kept_bytes) {}
    LearningBacklog(const LearningBacklog&) = delete;
    LearningBacklog& operator=(const LearningBacklog&) = delete;

    // A won game's learning into both files is one step for the program's
    // end: the end waits for a step under way and finds both files' blocks,
    // landed or kept, or neither. Once the end has begun, no step opens.
    class Step {
    public:
        // Whether the end has begun is read only once the step is alone.
        explicit Step(LearningBacklog& backlog) : alone_(backlog.guard_) { open_ = !backlog.ended_; }
        // False once the program's end has begun: the game learns nothing.
        bool open() const { return open_; }

    private:
        std::unique_lock<std::recursive_mutex> alone_;
        bool open_ = false;
    };

    // The blocks kept for a side's file; only while a step is held, or the
    // program's end is under way, on that thread.
    Block& kept(Side side) { return side == Side::X ? x_ : o_; }
    std::size_t most_kept_bytes() const { return most_kept_bytes_; }

    // The program's end: waits for a step under way, and from then on no
    // step opens. The end works on the backlog while it holds the result.
    std::unique_lock<std::recursive_mutex> end_learning() {
        std::unique_lock alone(guard_, std::try_to_lock);
        if (!alone) {
            if (ending_waits_) ending_waits_();
            alone.lock();
        }
        ended_ = true;
        return alone;
    }

    // True once records kept back could not be written at the program's end.
    bool lost() const { return lost_; }
    void note_lost() { lost_ = true; }

private:
    std::recursive_mutex guard_;
    std::function<void()> ending_waits_;
    std::size_t most_kept_bytes_;
    bool ended_ = false;
    Block x_;
    Block o_;
    bool lost_ = false;
};

// Appends the finished game won by `winner` to the learning file of
// `file_side`, only as the holder of the file's lock. With a backlog, the
// game's block follows the blocks kept back, and whatever of them does not
// land stays kept; without one, a block that does not land is left out.
// Nothing is learned once the program's end has begun. The side's index,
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

// The program's end: waits for a won game's learning under way, so that no
// more begins, then lands every block kept back, waiting up to `lock_wait`
// for each file's lock. What still cannot land is given up and told in
// `report`, one line naming each file and its number of records. False once
// any records were given up, by this call or an earlier one.
bool land_kept_blocks(LearningBacklog& backlog, Folder& folder, std::string& report,
                      std::chrono::milliseconds lock_wait = kExitLockWait);

}  // namespace vortelan
