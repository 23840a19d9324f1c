#include "driver/computer_choice.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vortelan {

double& score_threshold(GameState& state, Side side) {
    return side == Side::X ? state.x_score_threshold : state.o_score_threshold;
}

std::array<std::int16_t, kColumns>& column_tried(GameState& state, Side side) {
    return side == Side::X ? state.x_column_tried : state.o_column_tried;
}

bool can_be_played(const GameState& state, int cell) {
    const auto k = static_cast<std::size_t>(cell);
    return state.board_cell[k] == " " && state.playable_mark[k] == " ";
}

double choice_score(double score) {
    constexpr double kLargest = std::numeric_limits<double>::max();
    if (std::isnan(score)) return -kLargest;
    return std::clamp(score, -kLargest, kLargest);
}

bool all_columns_tried(const std::array<std::int16_t, kColumns>& tried) {
    return std::all_of(tried.begin(), tried.end(), [](std::int16_t flag) { return flag == 1; });
}

void set_bar(GameState& state, Side side) {
    double& bar = score_threshold(state, side);
    for (double score : move_scores(state, side)) {
        const double value = choice_score(score);
        if (value > bar) bar = value;
    }
    bar = bar - 1.0;
}

bool scan_columns(GameState& state, Side side, int start_column) {
    const CellScores& scores = move_scores(state, side);
    auto& tried = column_tried(state, side);
    const double bar = score_threshold(state, side);
    for (int column = start_column; column < kColumns; ++column) {
        if (tried[static_cast<std::size_t>(column)] == 0) tried[static_cast<std::size_t>(column)] = 1;
        for (int row_index = 0; row_index < 8; ++row_index) {
            const int cell = cell_index(column, row_index);
            if (choice_score(scores[static_cast<std::size_t>(cell)]) > bar && can_be_played(state, cell)) {
                state.move_text = cell_name(cell);
                return true;
            }
        }
    }
    return false;
}

void lower_bar(GameState& state, Side side) {
    double& bar = score_threshold(state, side);
    const CellScores& scores = move_scores(state, side);
    double best = -std::numeric_limits<double>::infinity();
    for (int cell = 0; cell < kCells; ++cell) {
        if (can_be_played(state, cell))
            best = std::max(best, choice_score(scores[static_cast<std::size_t>(cell)]));
    }
    const double lowered = bar - 1.0;
    if (lowered < bar && !(lowered - best > kLongestBarFall)) {
        bar = lowered;
        return;
    }
    const double below = best - 1.0;
    bar = below < best ? below : std::nextafter(best, -std::numeric_limits<double>::infinity());
}

}  // namespace vortelan
