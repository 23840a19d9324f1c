/*
 * Turns the 64 move scores into one chosen cell by lowering a bar until a playable score exceeds
 * it. set_bar fixes the start from the whole board, while ColumnScan works on a snapshot of scores
 * and playable cells taken by start. Scores changed after that call are not seen until the next
 * start.
 */
#include "driver/computer_choice.hpp"

#include <algorithm>
#include <cmath>

namespace vortelan {

bool can_be_played(const GameState& state, int cell) {
    const auto k = static_cast<std::size_t>(cell);
    return state.board_cell[k] == " " && state.playable_mark[k] == " ";
}

double choice_score(double score) {
    constexpr double kLargest = std::numeric_limits<double>::max();
    // NaN is caught first because comparisons with it are false, so std::clamp would hand it back
    // unchanged.
    if (std::isnan(score)) return -kLargest;
    return std::clamp(score, -kLargest, kLargest);
}

void set_bar(GameState& state, Side side) {
    // The stored threshold is the starting value, so the floor is 0 only if it was reset to 0
    // beforehand.
    double& bar = score_threshold(state, side);
    for (double score : move_scores(state, side)) {
        const double value = choice_score(score);
        if (value > bar) bar = value;
    }
    bar = bar - 1.0;
}

void ColumnScan::start(const GameState& state, Side side) {
    started_ = true;
    side_ = side;
    playable_ = 0;
    column_best_.fill(kNone);
    best_ = kNone;
    const CellScores& scores = side == Side::X ? state.x_move_score : state.o_move_score;
    for (int cell = 0; cell < kCells; ++cell) {
        const auto k = static_cast<std::size_t>(cell);
        scores_[k] = choice_score(scores[k]);
        if (!can_be_played(state, cell)) continue;
        playable_ |= std::uint64_t{1} << cell;
        auto& column_best = column_best_[static_cast<std::size_t>(column_of(cell))];
        column_best = std::max(column_best, scores_[k]);
        best_ = std::max(best_, scores_[k]);
    }
}

bool ColumnScan::pass_to_cell(GameState& state, int start_column) {
    const double bar = score_threshold(state, side_);
    int column = start_column;
    while (column < kColumns && !(column_best_[static_cast<std::size_t>(column)] > bar)) ++column;
    if (column == kColumns) {
        mark_tried(column_tried(state, side_), start_column, kColumns - 1);
        return false;
    }
    mark_tried(column_tried(state, side_), start_column, column);
    // column_best_ above the bar guarantees a playable cell in this column that passes, so the
    // upward search needs no end test.
    int cell = cell_index(column, 0);
    while ((playable_ >> cell & 1) == 0 || !(scores_[static_cast<std::size_t>(cell)] > bar)) ++cell;
    state.move_text = cell_name(cell);
    started_ = false;
    return true;
}

void ColumnScan::lower_bar(GameState& state) const {
    double& bar = score_threshold(state, side_);
    const double lowered = bar - 1.0;
    // With best_ at 81 and a bar of 10,000,000, lowered - best_ is 9,999,918, over the limit, so
    // the bar goes straight to 80.
    if (lowered < bar && !(lowered - best_ > kLongestBarFall)) {
        bar = lowered;
        return;
    }
    const double below = best_ - 1.0;
    // For a huge best_, subtracting 1 changes nothing, so the next lower double is taken to stay
    // below it.
    bar = below < best_ ? below : std::nextafter(best_, kNone);
}

}  // namespace vortelan
