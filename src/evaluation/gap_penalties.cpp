#include "evaluation/gap_penalties.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "board/line_table.hpp"
#include "board/side_tables.hpp"
#include "evaluation/line_forms.hpp"

namespace vortelan {

namespace {

// The windows of each layer, as line numbers of the line table.
struct WindowRange {
    int first;
    int last;
};
constexpr WindowRange horizontal_windows{45, 79};  // rows 2 to 8; a gap in row 1 has no cell below
constexpr WindowRange diagonal_windows{80, 129};   // both directions

struct GapThree {
    Side owner;
    int cell_under_gap;
};

void penalise_cells_under_gaps(GameState& state, Side side, WindowRange windows) {
    std::int16_t& own_penalty = side == Side::X ? state.x_own_three_penalty : state.o_own_three_penalty;
    std::int16_t& foe_penalty = side == Side::X ? state.x_foe_three_penalty : state.o_foe_three_penalty;
    own_penalty = -1000;
    foe_penalty = -2000;

    std::array<GapThree, kLines> threes;
    std::size_t count = 0;
    for (int n = windows.first; n <= windows.last; ++n) {
        const Line& window = line_table[static_cast<std::size_t>(n)];
        const LineForm form = line_form(window_code(state.board_cell, window));
        if (form.kind != FormKind::three_of_four) continue;
        const int gap = window[static_cast<std::size_t>(form.gap_position())];
        if (row_of(gap) == 0) continue;
        threes[count++] = GapThree{form.owner, gap - 1};
    }

    // Own threes first, then the opponent's: the order in which the rule adds the two penalties.
    CellScores& scores = move_scores(state, side);
    for (std::size_t i = 0; i < count; ++i)
        if (threes[i].owner == side) scores[threes[i].cell_under_gap] += static_cast<double>(own_penalty);
    for (std::size_t i = 0; i < count; ++i)
        if (threes[i].owner != side) scores[threes[i].cell_under_gap] += static_cast<double>(foe_penalty);

    // Copied from a string: assigning the literal in this loop draws a false -Wrestrict from GCC 12.
    const std::string unsafe = "N";
    CellTexts& marks = unsafe_marks(state, side);
    for (std::size_t i = 0; i < count; ++i) marks[threes[i].cell_under_gap] = unsafe;
}

}  // namespace

void mark_unsafe_cells_horizontal(GameState& state, Side side) {
    penalise_cells_under_gaps(state, side, horizontal_windows);
}

void mark_unsafe_cells_diagonal(GameState& state, Side side) {
    penalise_cells_under_gaps(state, side, diagonal_windows);
}

}  // namespace vortelan
