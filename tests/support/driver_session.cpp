#include "support/driver_session.hpp"

#include <array>

#include "board/cells.hpp"

namespace vortelan {

std::vector<std::string> file_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string expected_board_block(std::int64_t game, const std::vector<std::string>& moves, char first) {
    std::array<std::string, 64> cell;
    cell.fill("   ");
    char mark = first;
    for (std::size_t m = 0; m < moves.size(); ++m) {
        const int k = *cell_from_name(moves[m]);
        cell[static_cast<std::size_t>(k)] = std::string(1, mark) + two_digit_number(static_cast<std::int64_t>(m + 1));
        mark = mark == 'X' ? 'O' : 'X';
    }
    std::string block = " GAMEPLD =" + number_text(game) + " \r\n";
    for (int row = 7; row >= 0; --row) {
        block += "\r\n";
        for (int column = 0; column < 8; ++column) {
            block += column == 0 ? "     " : "  ";
            block += cell_name(cell_index(column, row)) + "= ";
            block += cell[static_cast<std::size_t>(cell_index(column, row))];
        }
        block += "\r\n";
    }
    return block;
}

}  // namespace vortelan
