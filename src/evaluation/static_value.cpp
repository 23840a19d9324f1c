#include "evaluation/static_value.hpp"

#include <array>
#include <string_view>

#include "board/line_table.hpp"
#include "board/weights.hpp"

namespace vortelan {

namespace {

// A form is written for X; 'X' stands for the side's own mark.
struct Section {
    std::string_view form;
    int blank;
    double weight;
};

// Each two-of-four form once per blank, lower blank first; then the threes.
constexpr std::array<Section, 16> kSections{{
    {"  XX", 0, own_two_bonus},
    {"  XX", 1, own_two_bonus},
    {" X X", 0, own_two_bonus},
    {" X X", 2, own_two_bonus},
    {" XX ", 0, own_two_bonus},
    {" XX ", 3, own_two_bonus},
    {"X  X", 1, own_two_bonus},
    {"X  X", 2, own_two_bonus},
    {"X X ", 1, own_two_bonus},
    {"X X ", 3, own_two_bonus},
    {"XX  ", 2, own_two_bonus},
    {"XX  ", 3, own_two_bonus},
    {" XXX", 0, own_three_bonus},
    {"X XX", 1, own_three_bonus},
    {"XX X", 2, own_three_bonus},
    {"XXX ", 3, own_three_bonus},
}};

bool holds_form(std::string_view text, std::string_view form, char mark) {
    if (text.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (text[i] != (form[i] == 'X' ? mark : ' ')) return false;
    }
    return true;
}

}  // namespace

void total_static_value(GameState& state, Side side) {
    const char mark = side_char(side);
    const std::string own = side_mark(side);
    const CellTexts& unsafe = side == Side::X ? state.x_unsafe_mark : state.o_unsafe_mark;
    double& total = side == Side::X ? state.x_static_total : state.o_static_total;

    for (int cell = 0; cell < kCells; ++cell) {
        if (state.board_cell[static_cast<std::size_t>(cell)] == own) {
            total += column_weight[static_cast<std::size_t>(column_of(cell))];
        }
    }

    build_line_texts(state);

    // An unsafe mark on a blank withholds that blank's bonus only.
    for (const Section& section : kSections) {
        for (std::size_t n = 0; n < line_table.size(); ++n) {
            const std::uint8_t blank = line_table[n][static_cast<std::size_t>(section.blank)];
            if (unsafe[blank].empty() && holds_form(state.line_text[n], section.form, mark)) {
                total += section.weight;
            }
        }
    }
}

}  // namespace vortelan
