/*
 * Computes at compile time the straight lines of four cells on the 8 by 8 board, so that a line
 * can be referred to by its number. The number's range gives the direction, and the offset within
 * that range gives the place. build_line_texts combines this table with the current board marks.
 */
#pragma once

#include <array>
#include <cstdint>

#include "board/game_state.hpp"

namespace vortelan {

using Line = std::array<std::uint8_t, 4>;  // cell indices, position 0 = lowest (leftmost) cell

namespace detail {

// Running totals of lines of four over nine parallel diagonals, which hold 1, 2, 3, 4, 5, 4, 3, 2
// and 1; entry t counts the lines before diagonal t.
constexpr std::array<int, 10> kDiagonalTotals{0, 1, 3, 6, 10, 15, 19, 22, 24, 25};

constexpr std::array<Line, kLines> make_line_table() {
    std::array<Line, kLines> table{};
    auto at = [](int c, int r) { return static_cast<std::uint8_t>(8 * c + r); };
    for (int n = 0; n < kLines; ++n) {
        Line& line = table[static_cast<std::size_t>(n)];
        if (n < 40) {
            const int c = n / 5;
            const int w = n % 5;
            for (int i = 0; i < 4; ++i) line[static_cast<std::size_t>(i)] = at(c, w + i);
        } else if (n < 80) {
            const int m = n - 40;
            const int r = m / 5;
            const int w = m % 5;
            for (int i = 0; i < 4; ++i) line[static_cast<std::size_t>(i)] = at(w + i, r);
        } else {
            const bool rising_left = n < 105;
            const int m = n - (rising_left ? 80 : 105);
            int t = 0;
            while (t < 8 && kDiagonalTotals[static_cast<std::size_t>(t + 1)] <= m) ++t;
            const int j = m - kDiagonalTotals[static_cast<std::size_t>(t)];
            if (rising_left) {
                // s is column plus row index, constant along the line: n = 97 gives t = 5, j = 2,
                // s = 8 and the cells F4, E5, D6, C7.
                const int s = t + 3;
                const int top = s < 7 ? s : 7;
                const int c0 = top - j;
                const int r0 = s - top + j;
                for (int i = 0; i < 4; ++i) line[static_cast<std::size_t>(i)] = at(c0 - i, r0 + i);
            } else {
                // d is column minus row index, from 4 down to -4; n = 105 gives d = 4 and E1, F2,
                // G3, H4.
                const int d = 4 - t;
                const int c0 = (d > 0 ? d : 0) + j;
                const int r0 = (d < 0 ? -d : 0) + j;
                for (int i = 0; i < 4; ++i) line[static_cast<std::size_t>(i)] = at(c0 + i, r0 + i);
            }
        }
    }
    return table;
}

}  // namespace detail

// The 130 lines of four: 0-39 vertical, 40-79 horizontal, 80-104 rising to
// the left, 105-129 rising to the right.
inline constexpr std::array<Line, kLines> line_table = detail::make_line_table();

// Rebuilds all 130 `line_text` from `board_cell`.
void build_line_texts(GameState& state);

}  // namespace vortelan
