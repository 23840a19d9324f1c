#pragma once

#include <array>
#include <cstdint>

#include "board/cells.hpp"
#include "board/game_state.hpp"
#include "board/side_tables.hpp"

namespace vortelan {

// The computer side's own values.
double& score_threshold(GameState& state, Side side);
std::array<std::int16_t, kColumns>& column_tried(GameState& state, Side side);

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

// One pass of the column scan from `start_column` (0 = A) through H: marks
// each column scanned and takes the first playable cell scoring above the bar
// into `move_text`. True when a cell was taken.
bool scan_columns(GameState& state, Side side, int start_column);

// After a fruitless pass once every column has been scanned at this bar: the
// bar falls by 1. When that would leave it far above the best playable cell
// (more than kLongestBarFall: only years of learned weights piled on a cell
// that cannot be played, or a hand-made learning file, get there), or a step
// of 1 no longer changes a bar that large, it falls at once to just below the
// best playable score instead. The choice then ends within a moment and still
// takes a cell with the best score; only the number of draws differs.
inline constexpr double kLongestBarFall = 65536.0;
void lower_bar(GameState& state, Side side);

bool all_columns_tried(const std::array<std::int16_t, kColumns>& tried);

}  // namespace vortelan
