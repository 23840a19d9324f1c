#include "evaluation/win_or_block.hpp"

#include <algorithm>
#include <array>

#include "board/line_table.hpp"
#include "evaluation/line_forms.hpp"

namespace vortelan {

namespace {

constexpr int no_match = -1;

// The list takes its forms in the order of their blank positions and each form over the lines in
// ascending order, and its last match decides; so a match ranks by blank position, then line number.
constexpr int rank_of(int gap_position, int line_number) { return gap_position * kLines + line_number; }

int gap_cell_of(int rank) {
    const auto& line = line_table[static_cast<std::size_t>(rank % kLines)];
    return line[static_cast<std::size_t>(rank / kLines)];
}

}  // namespace

void find_win_or_block(GameState& state, Side side) {
    build_line_texts(state);
    state.move_text.clear();
    std::int16_t& win_found = side == Side::X ? state.x_win_found : state.o_win_found;
    std::int16_t& block_found = side == Side::X ? state.x_block_found : state.o_block_found;
    win_found = 0;
    block_found = 0;

    // The highest rank of a matching three, per owner.
    std::array<int, 2> best{no_match, no_match};
    for (int n = 0; n < kLines; ++n) {
        const LineForm form = line_form(state.line_text[static_cast<std::size_t>(n)]);
        if (form.kind != FormKind::three_of_four) continue;
        const int gap_position = form.gap_position();
        const int gap = line_table[static_cast<std::size_t>(n)][static_cast<std::size_t>(gap_position)];
        if (state.board_cell[gap] != " " || state.playable_mark[gap] != " ") continue;
        int& owner_best = best[static_cast<std::size_t>(form.owner)];
        owner_best = std::max(owner_best, rank_of(gap_position, n));
    }

    // A win goes before a block, however many threes the opponent has.
    if (const int own = best[static_cast<std::size_t>(side)]; own != no_match) {
        state.move_text = cell_name(gap_cell_of(own));
        win_found = 1;
    } else if (const int foe = best[static_cast<std::size_t>(opponent(side))]; foe != no_match) {
        state.move_text = cell_name(gap_cell_of(foe));
        block_found = 1;
    }
}

}  // namespace vortelan
