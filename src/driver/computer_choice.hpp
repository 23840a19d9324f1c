#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "board/cells.hpp"
#include "board/game_state.hpp"
#include "board/side_tables.hpp"

namespace vortelan {

// The computer side's own values.
inline double& score_threshold(GameState& state, Side side) {
    return side == Side::X ? state.x_score_threshold : state.o_score_threshold;
}
inline std::array<std::int16_t, kColumns>& column_tried(GameState& state, Side side) {
    return side == Side::X ? state.x_column_tried : state.o_column_tried;
}

// An empty cell whose playable mark is " ": the lowest empty cell of its column.
bool can_be_played(const GameState& state, int cell);

// The value by which the choice compares a score. Every score the program's
// own weights produce is a moderate whole number and is its own value. Only a
// hand-made learning file can give a score that is not: an infinity counts as
// the largest finite double of its sign, and NaN as the lowest finite double,
// so it passes a bar only once the bar is below every number.
double choice_score(double score);

// The bar, set once after the evaluation chain: the larger of 0 and the
// highest of all 64 scores, less 1.
void set_bar(GameState& state, Side side);

inline bool all_columns_tried(const std::array<std::int16_t, kColumns>& tried) {
    bool all = true;
    for (std::int16_t flag : tried) all &= flag == 1;
    return all;
}

// After a fruitless pass once every column has been scanned at this bar, the
// bar falls by 1. Only a cell that cannot be played holds the bar far above
// the best playable one: learned weights piled up on it over long series, or
// a hand-made learning file. The falls stay exact for up to kLongestBarFall
// steps, about as many as run in a second: a release build made 9.6 million
// exact falls a second, each with its passes and draws, on the window's
// clock. Beyond that, or where a step of 1 no longer changes a bar that
// large, the bar falls at once to just below the best playable score: the
// choice then ends within a moment and still takes a cell with the best
// score; only the number of draws differs, and with it which of several
// equal cells is taken.
inline constexpr double kLongestBarFall = 9'500'000.0;

// The column scan of one scored choice. It takes in the playable cells and
// their scores once, after the bar is set (nothing changes them until the
// cell is taken), so that a pass whose bar no playable cell can pass only
// marks its columns, and any other compares numbers, not texts.
class ColumnScan {
public:
    // The playable cells of the board and `side`'s scores as they stand.
    void start(const GameState& state, Side side);
    // Started for `side` and no cell taken since.
    bool started_for(Side side) const { return started_ && side_ == side; }

    // One pass from `start_column` (0 = A) through H: marks each column
    // scanned and takes the first playable cell scoring above the bar into
    // `move_text`. True when a cell was taken; the scan is then over.
    bool pass(GameState& state, int start_column) {
        if (best_ > score_threshold(state, side_)) return pass_to_cell(state, start_column);
        mark_tried(column_tried(state, side_), start_column, kColumns - 1);
        return false;
    }
    // The bar's fall after a fruitless pass once every column was scanned.
    void lower_bar(GameState& state) const;

private:
    static constexpr double kNone = -std::numeric_limits<double>::infinity();

    static void mark_tried(std::array<std::int16_t, kColumns>& tried, int first, int last) {
        for (int column = 0; column < kColumns; ++column) {
            std::int16_t& flag = tried[static_cast<std::size_t>(column)];
            if (column >= first && column <= last && flag == 0) flag = 1;
        }
    }
    bool pass_to_cell(GameState& state, int start_column);

    bool started_ = false;
    Side side_ = Side::X;
    std::uint64_t playable_ = 0;  // bit k: cell k can be played
    CellScores scores_{};         // choice scores
    std::array<double, kColumns> column_best_{};
    double best_ = kNone;  // the best playable score
};

}  // namespace vortelan
