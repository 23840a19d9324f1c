#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "board/cells.hpp"
#include "board/game_state.hpp"
#include "board/line_table.hpp"

namespace vortelan {

// The forms of a side along a line of four, read from position 0, in the order the rule lists take them.
// A form's blanks are its empty cells; the blank of a three is its gap.
inline constexpr std::array<std::string_view, 6> x_two_of_four_forms{"  XX", " X X", " XX ",
                                                                     "X  X", "X X ", "XX  "};
inline constexpr std::array<std::string_view, 6> o_two_of_four_forms{"  OO", " O O", " OO ",
                                                                     "O  O", "O O ", "OO  "};
inline constexpr std::array<std::string_view, 4> x_three_of_four_forms{" XXX", "X XX", "XX X", "XXX "};
inline constexpr std::array<std::string_view, 4> o_three_of_four_forms{" OOO", "O OO", "OO O", "OOO "};

enum class FormKind : std::uint8_t { none, two_of_four, three_of_four };

struct LineForm {
    FormKind kind = FormKind::none;
    Side owner = Side::X;
    std::uint8_t blanks = 0;  // bit p set when position p is blank

    // The one blank of a three.
    constexpr int gap_position() const { return std::countr_zero(blanks); }
};

// Four cell values packed two bits each, position p in bits 2p and 2p + 1:
// " " is 0, "X" 1, "O" 2, anything else 3. Every code is a valid index of the form table.
using FormCode = std::uint8_t;

constexpr unsigned char_code(char c) {
    switch (c) {
        case ' ':
            return 0;
        case 'X':
            return 1;
        case 'O':
            return 2;
        default:
            return 3;
    }
}

constexpr unsigned cell_code(std::string_view cell_value) {
    return cell_value.size() == 1 ? char_code(cell_value[0]) : 3;
}

// A text of any other length than four spells no form, so it gets a code of no form.
constexpr FormCode text_code(std::string_view text) {
    if (text.size() != 4) return 0xFF;
    unsigned code = 0;
    for (unsigned p = 0; p < 4; ++p) code |= char_code(text[p]) << (2 * p);
    return static_cast<FormCode>(code);
}

// The four board cells of a line, compared cell by cell as the gap layers do.
inline FormCode window_code(const CellTexts& board_cell, const Line& line) {
    unsigned code = 0;
    for (unsigned p = 0; p < 4; ++p) code |= cell_code(board_cell[line[p]]) << (2 * p);
    return static_cast<FormCode>(code);
}

namespace detail {

constexpr std::array<LineForm, 256> make_form_table() {
    std::array<LineForm, 256> table{};
    auto add = [&table](std::string_view form, FormKind kind, Side owner) {
        std::uint8_t blanks = 0;
        for (unsigned p = 0; p < 4; ++p)
            if (form[p] == ' ') blanks = static_cast<std::uint8_t>(blanks | (1U << p));
        table[text_code(form)] = LineForm{kind, owner, blanks};
    };
    for (auto form : x_two_of_four_forms) add(form, FormKind::two_of_four, Side::X);
    for (auto form : o_two_of_four_forms) add(form, FormKind::two_of_four, Side::O);
    for (auto form : x_three_of_four_forms) add(form, FormKind::three_of_four, Side::X);
    for (auto form : o_three_of_four_forms) add(form, FormKind::three_of_four, Side::O);
    return table;
}

inline constexpr std::array<LineForm, 256> form_table = make_form_table();

}  // namespace detail

constexpr LineForm line_form(FormCode code) { return detail::form_table[code]; }

// The form a line text spells; a text that equals none of the 20 forms gives kind none.
constexpr LineForm line_form(std::string_view text) { return line_form(text_code(text)); }

}  // namespace vortelan
