/*
 * Reads back the records that a series leaves and checks them against each other by replaying the
 * games. check_series_records splits the games record into moves, plays them on an empty board to
 * test the rules and find each result, and builds from the same moves the text that the boards
 * record must hold. Deviations are reported as gtest expectations, so it belongs inside a running
 * test.
 */
#include "support/driver_session.hpp"

#include <array>

#include "board/cells.hpp"
#include "board/line_table.hpp"

namespace vortelan {

// Splits at "\r\n" only, so a lone "\n" stays inside its line. Empty lines in between are kept,
// but a closing line break adds none: "a\r\n\r\nb\r\n" gives "a", "" and "b". Text after the last
// break is kept as a line.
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

// The moves must be valid cell names, since the result of cell_from_name is used without a test.
// Rows run from 8 down to 1, each after an empty line, and a cell without a piece shows three
// spaces.
std::string expected_board_block(std::int64_t game, const std::vector<std::string>& moves, char first) {
    std::array<std::string, 64> cell;
    cell.fill("   ");
    char mark = first;
    for (std::size_t m = 0; m < moves.size(); ++m) {
        const int k = *cell_from_name(moves[m]);
        cell[static_cast<std::size_t>(k)] =
            std::string(1, mark) + two_digit_number(static_cast<std::int64_t>(m + 1));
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

namespace {

bool has_four(const std::array<char, 64>& board, char mark) {
    for (const auto& line : line_table) {
        bool all = true;
        for (int cell : line) all = all && board[static_cast<std::size_t>(cell)] == mark;
        if (all) return true;
    }
    return false;
}

// Gives fewer characters than `length` at the end of a line, and an empty string when the label is
// missing. In the caller, std::stoll or at(0) then throws and ends the check.
std::string field_after(std::string_view line, std::string_view label, std::size_t length) {
    const auto at = line.find(label);
    if (at == std::string_view::npos) return {};
    return std::string(line.substr(at + label.size(), length));
}

}  // namespace

std::vector<PlayedGame> check_series_records(const Folder& folder) {
    std::vector<PlayedGame> games;
    const std::string separator = " " + std::string(106, '-');
    PlayedGame current;
    // Starts as true so that an empty or absent games record passes as a series without games. A
    // move line clears it and a separator sets it again.
    bool separated = true;
    for (const std::string& line : file_lines(folder.read_all(kGamesRecord).value_or(""))) {
        if (line == separator) {
            EXPECT_FALSE(separated) << "a separator without a game";
            games.push_back(current);
            current = PlayedGame{};
            separated = true;
            continue;
        }
        separated = false;
        const std::int64_t number = std::stoll(field_after(line, " GAMEPLD =", 5));
        const std::int64_t move = std::stoll(field_after(line, " MOVENUM = ", 4));
        const char mark = field_after(line, " MOVTYPN = ", 1).at(0);
        if (current.moves.empty()) {
            current.number = number;
            current.first = mark;
        }
        EXPECT_EQ(number, current.number) << line;
        // The size is read before the move is stored: with two moves held, this line must say move
        // 3 and carry the starting mark again.
        EXPECT_EQ(move, static_cast<std::int64_t>(current.moves.size()) + 1) << line;
        EXPECT_EQ(mark, current.moves.size() % 2 == 0 ? current.first : (current.first == 'X' ? 'O' : 'X'))
            << line;
        current.moves.push_back(field_after(line, " MOVMADE = ", 2));
    }
    EXPECT_TRUE(separated) << "the last game has no separator";

    std::string boards;
    for (std::size_t g = 0; g < games.size(); ++g) {
        PlayedGame& game = games[g];
        EXPECT_EQ(game.number, static_cast<std::int64_t>(g) + 1);
        std::array<char, 64> board{};
        board.fill(' ');
        char mark = game.first;
        for (std::size_t m = 0; m < game.moves.size(); ++m) {
            SCOPED_TRACE(testing::Message()
                         << "game " << game.number << " move " << m + 1 << " " << game.moves[m]);
            // The result is set as soon as a four or the 64th move is replayed, so a further move
            // in the same game fails here.
            EXPECT_EQ(game.result, ' ') << "a move after the game was over";
            const std::optional<int> cell = cell_from_name(game.moves[m]);
            if (!cell) {
                ADD_FAILURE() << "not a cell name";
                // Leaving here keeps the bad name away from expected_board_block; the boards
                // record is then not compared.
                return games;
            }
            const auto k = static_cast<std::size_t>(*cell);
            EXPECT_EQ(board[k], ' ');
            // k - 1 is the cell directly below. In the bottom row it would be the top of the
            // previous column, or no cell at all for A1.
            if (row_of(*cell) > 0) {
                EXPECT_NE(board[k - 1], ' ') << "not the lowest empty cell";
            }
            board[k] = mark;
            // The four is tested first, so one completed by the 64th move (m = 63) is a win and
            // not a draw.
            if (has_four(board, mark))
                game.result = mark;
            else if (m == 63)
                game.result = 'D';
            mark = mark == 'X' ? 'O' : 'X';
        }
        EXPECT_NE(game.result, ' ') << "game " << game.number << " ended without four or a full board";
        boards +=
            expected_board_block(game.number, game.moves, game.first) + " " + std::string(77, '-') + "\r\n";
    }
    // The whole record is compared as one string, so a missing, extra or misplaced block fails as
    // well.
    EXPECT_EQ(folder.read_all(kBoardsRecord).value_or(""), boards);
    return games;
}

}  // namespace vortelan
