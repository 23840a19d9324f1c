#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/game_state.hpp"

namespace vortelan {

enum class Side : std::uint8_t { X, O };

constexpr Side opponent(Side side) { return side == Side::X ? Side::O : Side::X; }

constexpr char side_char(Side side) { return side == Side::X ? 'X' : 'O'; }

inline std::string side_mark(Side side) { return std::string(1, side_char(side)); }

// Column-major: A1 = 0, A2 = 1, .., A8 = 7, B1 = 8, .., H8 = 63.
constexpr int cell_index(int column, int row_index) { return 8 * column + row_index; }
constexpr int column_of(int cell) { return cell / 8; }
constexpr int row_of(int cell) { return cell % 8; }

inline std::string cell_name(int cell) {
    return {static_cast<char>('A' + column_of(cell)), static_cast<char>('1' + row_of(cell))};
}

// The label of a cell on the board display and in the boards record:
// "     A8= " for column A, "  B8= " for the others.
inline std::string cell_label(int cell) {
    return (column_of(cell) == 0 ? "     " : "  ") + cell_name(cell) + "= ";
}

// "A1".."H8" only (upper-case letter); anything else names no cell.
constexpr std::optional<int> cell_from_name(std::string_view name) {
    if (name.size() != 2 || name[0] < 'A' || name[0] > 'H' || name[1] < '1' || name[1] > '8') {
        return std::nullopt;
    }
    return cell_index(name[0] - 'A', name[1] - '1');
}

// Exchanges "X" and "O" in a text; every other character stays.
inline std::string side_swap(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == 'X') {
            c = 'O';
        } else if (c == 'O') {
            c = 'X';
        }
    }
    return out;
}

// Decimal digits with a leading blank when not negative, "-" when negative.
inline std::string number_text(std::int64_t value) {
    std::string digits = std::to_string(value);
    return value < 0 ? digits : " " + digits;
}

// Move number m = 1..64 as "01".."64".
inline std::string two_digit_number(std::int64_t m) {
    return {static_cast<char>('0' + (m / 10) % 10), static_cast<char>('0' + m % 10)};
}

}  // namespace vortelan
