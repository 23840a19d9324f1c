#include "evaluation/static_value.hpp"

#include "board/line_table.hpp"
#include "board/side_tables.hpp"
#include "board/weights.hpp"
#include "evaluation/line_forms.hpp"

namespace vortelan {

void total_static_value(GameState& state, Side side) {
    const std::string own = side_mark(side);
    const CellTexts& unsafe = unsafe_marks(state, side);
    double& total = side == Side::X ? state.x_static_total : state.o_static_total;

    for (int cell = 0; cell < kCells; ++cell) {
        if (state.board_cell[static_cast<std::size_t>(cell)] == own) {
            total += column_weight[static_cast<std::size_t>(column_of(cell))];
        }
    }

    build_line_texts(state);

    // Every blank of an own two earns 110, the gap of an own three 310, unless
    // the blank is marked unsafe. The additions are whole numbers, so taking
    // them line by line gives the same sum as form by form.
    for (std::size_t n = 0; n < line_table.size(); ++n) {
        const LineForm form = line_form(state.line_text[n]);
        if (form.kind == FormKind::none || form.owner != side) continue;
        const double bonus = form.kind == FormKind::two_of_four ? own_two_bonus : own_three_bonus;
        for (std::size_t p = 0; p < 4; ++p) {
            if ((form.blanks >> p & 1U) != 0 && unsafe[line_table[n][p]].empty()) total += bonus;
        }
    }
}

}  // namespace vortelan
