/*
 * Pins the table of four-cell lines on the 8 by 8 board and the texts built from it. Line numbers
 * and the order of cells within a line are checked by name, because `line_text` is read by the
 * same numbers and positions. The later tests put marks on a blank board, call build_line_texts
 * and compare single lines or the whole set of texts.
 */
#include "board/line_table.hpp"

#include <gtest/gtest.h>

#include <set>

#include "board/cells.hpp"

namespace vortelan {
namespace {

std::string names(int n) {
    std::string out;
    for (auto cell : line_table[static_cast<std::size_t>(n)]) out += cell_name(cell);
    return out;
}

TEST(LineTable, NamedLines) {
    const std::pair<int, const char*> cases[] = {
        {0, "A1A2A3A4"},   {4, "A5A6A7A8"},   {5, "B1B2B3B4"},   {39, "H5H6H7H8"},  {40, "A1B1C1D1"},
        {44, "E1F1G1H1"},  {45, "A2B2C2D2"},  {79, "E8F8G8H8"},  {80, "D1C2B3A4"},  {90, "H1G2F3E4"},
        {98, "E5D6C7B8"},  {104, "H5G6F7E8"}, {105, "E1F2G3H4"}, {110, "E3F4G5H6"}, {115, "A1B2C3D4"},
        {120, "A2B3C4D5"}, {129, "A5B6C7D8"},
    };
    for (auto [n, expected] : cases) EXPECT_EQ(names(n), expected) << "line " << n;
}

TEST(LineTable, DiagonalStartCells) {
    const char* left = "D1E1D2F1E2D3G1F2E3D4H1G2F3E4D5H2G3F4E5H3G4F5H4G5H5";
    const char* right = "E1D1E2C1D2E3B1C2D3E4A1B2C3D4E5A2B3C4D5A3B4C5A4B5A5";
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(names(80 + i).substr(0, 2), std::string(left + 2 * i, 2));
        EXPECT_EQ(names(105 + i).substr(0, 2), std::string(right + 2 * i, 2));
    }
}

TEST(LineTable, EveryLineIsDistinctAndContiguous) {
    std::set<std::set<int>> seen;
    for (const auto& line : line_table) {
        const int dc = column_of(line[1]) - column_of(line[0]);
        const int dr = row_of(line[1]) - row_of(line[0]);
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(column_of(line[i]) - column_of(line[i - 1]), dc);
            EXPECT_EQ(row_of(line[i]) - row_of(line[i - 1]), dr);
        }
        // A set drops the order of the cells, so a line stored a second time in reverse would
        // leave fewer than 40 + 40 + 25 + 25 = 130.
        seen.insert(std::set<int>(line.begin(), line.end()));
    }
    EXPECT_EQ(seen.size(), 130U);
}

// Lines through a cell as (line, position) pairs.
std::set<std::pair<int, int>> through(const char* cell) {
    std::set<std::pair<int, int>> out;
    const int k = *cell_from_name(cell);
    for (int n = 0; n < kLines; ++n)
        for (int p = 0; p < 4; ++p)
            if (line_table[static_cast<std::size_t>(n)][static_cast<std::size_t>(p)] == k) out.insert({n, p});
    return out;
}

TEST(LineTable, CornersAndCentre) {
    EXPECT_EQ(through("A1"), (std::set<std::pair<int, int>>{{0, 0}, {40, 0}, {115, 0}}));
    EXPECT_EQ(through("H1"), (std::set<std::pair<int, int>>{{35, 0}, {44, 3}, {90, 0}}));
    EXPECT_EQ(through("A8"), (std::set<std::pair<int, int>>{{4, 3}, {75, 0}, {94, 3}}));
    EXPECT_EQ(through("H8"), (std::set<std::pair<int, int>>{{39, 3}, {79, 3}, {119, 3}}));
    // A centre cell can stand first, second, third or fourth in a line in each of four directions,
    // hence 16.
    for (const char* centre : {"D4", "E4", "D5", "E5"}) EXPECT_EQ(through(centre).size(), 16U) << centre;
    const auto d4 = through("D4");
    for (int n : {15, 55, 86, 115}) EXPECT_TRUE(d4.contains({n, 3})) << n;
    for (int n : {18, 58, 89, 118}) EXPECT_TRUE(d4.contains({n, 0})) << n;
}

GameState board_with(std::initializer_list<std::pair<const char*, const char*>> marks) {
    GameState state;
    // Each cell starts as one blank, so that it takes up one character in the texts of its lines.
    state.board_cell.fill(" ");
    for (auto [cell, mark] : marks) state.board_cell[static_cast<std::size_t>(*cell_from_name(cell))] = mark;
    return state;
}

TEST(LineTexts, SingleMarkOnD1) {
    GameState state = board_with({{"D1", "X"}});
    build_line_texts(state);
    // D1 lies on seven lines, and the X stands at D1's place in each: last in A1-D1 (40), first in
    // D1-G1 (43).
    const std::pair<int, const char*> marked[] = {{15, "X   "}, {40, "   X"}, {41, "  X "}, {42, " X  "},
                                                  {43, "X   "}, {80, "X   "}, {106, "X   "}};
    for (int n = 0; n < kLines; ++n) {
        std::string expected = "    ";
        for (auto [m, text] : marked)
            if (m == n) expected = text;
        EXPECT_EQ(state.line_text[static_cast<std::size_t>(n)], expected) << "line " << n;
    }
}

TEST(LineTexts, FoursAndMixedLines) {
    struct Case {
        std::initializer_list<std::pair<const char*, const char*>> marks;
        int line;
        const char* text;
    };
    const Case cases[] = {
        {{{"C1", "X"}, {"C2", "X"}, {"C3", "X"}, {"C4", "X"}}, 10, "XXXX"},
        {{{"B3", "X"}, {"C3", "X"}, {"D3", "X"}, {"E3", "X"}}, 51, "XXXX"},
        {{{"A1", "X"}, {"B2", "X"}, {"C3", "X"}, {"D4", "X"}}, 115, "XXXX"},
        {{{"D1", "X"}, {"C2", "X"}, {"B3", "X"}, {"A4", "X"}}, 80, "XXXX"},
        {{{"A1", "X"}, {"B1", "O"}, {"C1", "O"}}, 40, "XOO "},
    };
    for (const auto& c : cases) {
        GameState state = board_with(c.marks);
        build_line_texts(state);
        EXPECT_EQ(state.line_text[static_cast<std::size_t>(c.line)], c.text);
        const auto first = state.line_text;
        // A second build has to replace the texts and not add to them.
        build_line_texts(state);
        EXPECT_EQ(state.line_text, first);
    }
}

}  // namespace
}  // namespace vortelan
