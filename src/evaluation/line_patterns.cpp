#include "evaluation/line_patterns.hpp"

#include <array>

#include "board/line_table.hpp"
#include "board/side_tables.hpp"
#include "board/weights.hpp"
#include "evaluation/line_forms.hpp"

namespace vortelan {

namespace {

struct BonusGroup {
    FormKind kind;
    bool own;
    double bonus;
};

// The rule adds its bonuses group by group in this order. Inside a group every addition is the same
// number, so the order of the lines there changes no sum, while keeping the groups in order gives
// every score exactly the sum the rule makes, whatever it held before.
constexpr std::array<BonusGroup, 4> bonus_groups{{
    {FormKind::two_of_four, true, own_two_bonus},
    {FormKind::two_of_four, false, foe_two_bonus},
    {FormKind::three_of_four, true, own_three_bonus},
    {FormKind::three_of_four, false, foe_three_bonus},
}};

}  // namespace

void score_line_patterns(GameState& state, Side side) {
    build_line_texts(state);
    std::array<LineForm, kLines> forms;
    for (std::size_t n = 0; n < forms.size(); ++n) forms[n] = line_form(state.line_text[n]);

    CellScores& scores = move_scores(state, side);
    const CellTexts& marks = unsafe_marks(state, side);
    for (const BonusGroup& group : bonus_groups) {
        const Side owner = group.own ? side : opponent(side);
        for (std::size_t n = 0; n < forms.size(); ++n) {
            const LineForm form = forms[n];
            if (form.kind != group.kind || form.owner != owner) continue;
            for (std::size_t p = 0; p < 4; ++p) {
                const int cell = line_table[n][p];
                // A cell marked unsafe by this turn's gap layers earns nothing.
                if ((form.blanks >> p & 1U) != 0 && marks[cell].empty()) scores[cell] += group.bonus;
            }
        }
    }
}

}  // namespace vortelan
