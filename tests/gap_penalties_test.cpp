/*
 * Checks how the horizontal and diagonal gap functions lower a side's move scores and mark cells
 * that lie directly beneath the open cell of a three. Each table row is built into a board, passed
 * to the function for one layer and one side, and compared cell by cell with the threes the row
 * lists. Scores and marks live in the GameState and carry over from call to call, so the later
 * tests run several calls on one state to pin down that penalties add up while marks stay.
 */
#include "evaluation/gap_penalties.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "support/layer_boards.hpp"

namespace vortelan {
namespace {

enum class Layer { horizontal, diagonal };

// Counts are kept by owner, X and O, not as own and foe, so one expectation serves both sides'
// runs. The zero defaults stand for a cell with no three over it.
struct ThreesOver {
    int x = 0;  // X threes whose gap lies directly above the cell
    int o = 0;
};

// Written as "A1=1/0 D3=0/2": X threes / O threes over the cell.
std::map<int, ThreesOver> threes_named(const std::string& text) {
    // The text is read by position: two characters of cell name, then one digit at index 3 and one
    // at index 5. Counts must therefore stay below 10, and the name must be a real cell because
    // the result is dereferenced unchecked. Empty text gives an empty map.
    std::map<int, ThreesOver> threes;
    std::istringstream in(text);
    for (std::string item; in >> item;)
        threes[*cell_from_name(item.substr(0, 2))] = {item[3] - '0', item[5] - '0'};
    return threes;
}

// A cell left out of threes is expected to keep its score and get no mark, so a row must list
// every cell that is hit.
struct GapCase {
    const char* name;
    Layer layer;
    const char* x_cells;
    const char* o_cells;
    const char* threes;
};

constexpr Layer H = Layer::horizontal;
constexpr Layer D = Layer::diagonal;

// A three counts once per window of four. In "four threes over one gap", O holds A3 B3 C3 E3 F3
// G3, and the windows A-D, B-E, C-F and D-G each lack just D3, giving D2=0/4. X on H3 closes
// window E-H, which would otherwise add a three over H2. A gap in row 1 has no cell beneath it and
// so lists nothing.
const GapCase gap_cases[] = {
    {"empty board", H, "", "", ""},
    {"two gaps of one three", H, "B2 C2 D2", "", "A1=1/0 E1=1/0"},
    {"one gap closed", H, "B2 C2 D2", "E2", "A1=1/0"},
    {"a three in row 1", H, "A1 B1 C1", "", ""},
    {"an occupied target", H, "B2 C2 D2", "A1 E2", "A1=1/0"},
    {"four threes over one gap", H, "H3", "A3 B3 C3 E3 F3 G3", "D2=0/4"},
    {"threes of both sides over one gap", H, "A3 B3 C3 H3", "E3 F3 G3", "D2=1/1"},
    {"two own threes over one gap", H, "A2 B2 D2 E2", "F2", "C1=2/0"},
    {"a gap in row 8", H, "B8 C8 D8", "E8", "A7=1/0"},
    {"a four", H, "A2 B2 C2 D2", "E2", ""},
    {"a lone pair", H, "A2 B2", "", ""},
    {"marks of both sides", H, "A2 B2", "C2", ""},
    {"diagonal threes are not horizontal", H, "A1 B2 C3", "", ""},
    {"one three of each direction", H, "E2 F3 G4", "B2 C2 D2", "A1=0/1"},

    {"empty board", D, "", "", ""},
    {"X three rising right, gap at the top", D, "B2 C1 C3 D3 D4 E2", "A1 B1 C2 D1 D2 E1 E3", "E4=1/0"},
    {"O three rising left", D, "B1 B2 C3 D1 D2 F1", "B3 C1 C2 C4 D3 E1 E2", "B4=0/1"},
    {"two X threes, one gap", D, "A1 B2 C3 D1 E3 F2 G1", "B1 C1 C2 D2 E1 E2 F1", "D3=2/0"},
    {"threes of both sides, one gap", D, "A1 B2 C1 C3 D2 E2 F1", "B1 C2 D1 E1 E3 F2 G1", "D3=1/1"},
    {"a gap in row 8", D, "A1 A2 A5 B4 B6 C2 C3 C4 C6 C7 D1 D5", "A3 A4 B1 B2 B3 B5 C1 C5 D2 D3 D4 D6",
     "D7=1/0"},
    {"a three broken by the other side", D, "B1 B2 C3 D2", "C1 C2 D1 D3 D4", ""},
    {"a gap in row 1", D, "B2 C1 C3 D1 D4 E2 E4", "B1 C2 D2 D3 E1 E3 E5", ""},
    {"two windows along one diagonal", D, "A1 B2 D4 E5", "", "C2=2/0"},
    {"both windows from D2", D, "C3 B4 A5 E3 F4 G5", "H6", "D1=2/0"},
    {"eight threes over one gap", D, "H8", "A1 B2 C3 E5 F6 G7 G1 F2 E3 C5 B6 A7", "D3=0/8"},
    {"gap position 1 of a window from row 1", D, "A1 C3 D4", "", "B1=1/0"},
    {"an occupied target", D, "A1 B2 C3", "D3", "D3=1/0"},
    {"a vertical three", D, "A1 A2 A3", "", ""},
    {"a horizontal three", D, "A2 B2 C2", "A1 B1 C1", ""},
    {"a four", D, "A1 B2 C3 D4", "E5", ""},
    {"a lone pair", D, "A1 B2", "", ""},
    {"mirrored left to right", D, "", "D1 C2 B3", "A3=0/1"},
    {"mirrored, rising right", D, "", "E1 F2 G3", "H3=0/1"},
    {"O three, gap at position 1", D, "B1", "A1 C3 D4", "B1=0/1"},
    {"X three rising right from D1", D, "D1 F3 G4", "", "E1=1/0"},
    {"gap of an O three in row 1", D, "", "C2 B3 A4", ""},
    {"two O threes, one gap", D, "", "A1 B2 C3 G1 F2 E3", "D3=0/2"},
    {"one three of each direction, one gap in row 1", D, "E2 F3 G4", "B2 C2 D2", "H4=1/0"},
};

void run(GameState& state, Layer layer, Side side) {
    if (layer == Layer::horizontal) {
        side == Side::X ? mark_unsafe_cells_horizontal_x(state) : mark_unsafe_cells_horizontal_o(state);
    } else {
        side == Side::X ? mark_unsafe_cells_diagonal_x(state) : mark_unsafe_cells_diagonal_o(state);
    }
}

TEST(GapPenalties, BothSidesOnEachBoard) {
    for (const GapCase& c : gap_cases) {
        const std::map<int, ThreesOver> threes = threes_named(c.threes);
        for (Side side : {Side::X, Side::O}) {
            // The layer belongs in the trace because names such as "empty board" and "a four"
            // occur in both halves of the table.
            SCOPED_TRACE(std::string(c.layer == H ? "horizontal: " : "diagonal: ") + c.name +
                         (side == Side::X ? ", X" : ", O"));
            // The board is built anew for each side, since a second call on the same state would
            // add to the first one's scores.
            GameState state = layer_state(c.x_cells, c.o_cells);
            // 7 is a value the functions do not write, so the checks below can tell a field that
            // was set from one left alone.
            state.x_own_three_penalty = state.x_foe_three_penalty = 7;
            state.o_own_three_penalty = state.o_foe_three_penalty = 7;
            const GameState before = state;
            run(state, c.layer, side);

            const bool x = side == Side::X;
            for (int cell = 0; cell < kCells; ++cell) {
                const auto found = threes.find(cell);
                const ThreesOver over = found == threes.end() ? ThreesOver{} : found->second;
                const int own = x ? over.x : over.o;
                // The same three is own for one side and foe for the other: D2=0/4 leaves X at 1 -
                // 8000 = -7999 and O at 1 - 4000 = -3999.
                const int foe = x ? over.o : over.x;
                const bool penalised = own + foe > 0;
                EXPECT_EQ((x ? state.x_move_score : state.o_move_score)[cell], 1.0 - 1000 * own - 2000 * foe)
                    << cell_name(cell);
                EXPECT_EQ((x ? state.x_unsafe_mark : state.o_unsafe_mark)[cell], penalised ? "N" : "")
                    << cell_name(cell);
            }
            // Both penalty fields are expected even on boards without a three, so they must be set
            // regardless of what is found.
            EXPECT_EQ(x ? state.x_own_three_penalty : state.o_own_three_penalty, -1000);
            EXPECT_EQ(x ? state.x_foe_three_penalty : state.o_foe_three_penalty, -2000);
            // The other side's values stay as they were.
            EXPECT_EQ(x ? state.o_own_three_penalty : state.x_own_three_penalty, 7);
            EXPECT_EQ(x ? state.o_move_score : state.x_move_score,
                      x ? before.o_move_score : before.x_move_score);
            EXPECT_EQ(x ? state.o_unsafe_mark : state.x_unsafe_mark,
                      x ? before.o_unsafe_mark : before.x_unsafe_mark);
        }
    }
}

TEST(GapPenalties, SecondCallAddsAgainAndKeepsMarks) {
    // O on E2 closes the right end, leaving A2 as the one gap. Two calls then take A1 from 1 to
    // -999 to -1999.
    GameState horizontal = layer_state("B2 C2 D2", "E2");
    mark_unsafe_cells_horizontal_x(horizontal);
    mark_unsafe_cells_horizontal_x(horizontal);
    EXPECT_EQ(horizontal.x_move_score[*cell_from_name("A1")], -1999.0);
    EXPECT_EQ(horizontal.x_unsafe_mark[*cell_from_name("A1")], "N");

    GameState diagonal = layer_state("A1 B2 C3", "");
    mark_unsafe_cells_diagonal_x(diagonal);
    EXPECT_EQ(diagonal.x_move_score[*cell_from_name("D3")], -999.0);
    mark_unsafe_cells_diagonal_x(diagonal);
    EXPECT_EQ(diagonal.x_move_score[*cell_from_name("D3")], -1999.0);
    EXPECT_EQ(diagonal.x_unsafe_mark[*cell_from_name("D3")], "N");
}

// D2 is the gap in both layers. The horizontal call finds X's A2 B2 C2 and takes 1000 from D1; the
// diagonal call finds O's E3 F4 G5 and takes 2000 more, so 1 becomes -999 and then -2999.
TEST(GapPenalties, HorizontalThenDiagonalOnOneCell) {
    GameState state =
        layer_state("A1 A2 B2 C1 C2 E1 F2 G3 G4 H1 H3 H6", "B1 E2 E3 F1 F3 F4 G1 G2 G5 H2 H4 H5");
    const GameState before = state;
    mark_unsafe_cells_horizontal_x(state);
    const int d1 = *cell_from_name("D1");
    EXPECT_EQ(state.x_move_score[d1], -999.0);
    mark_unsafe_cells_diagonal_x(state);
    EXPECT_EQ(state.x_move_score[d1], -2999.0);
    EXPECT_EQ(state.x_unsafe_mark[d1], "N");
    // No other cell may change, so any edit to this board must not open another three above an
    // existing cell.
    for (int cell = 0; cell < kCells; ++cell) {
        if (cell == d1) continue;
        EXPECT_EQ(state.x_move_score[cell], 1.0) << cell_name(cell);
        EXPECT_EQ(state.x_unsafe_mark[cell], "") << cell_name(cell);
    }
}

TEST(GapPenalties, MarkSetOnlyWhereAThreeLies) {
    // A mark already set stays; a cell that holds no value of the board matches neither gap nor three.
    GameState state = layer_state("B2 C2", "");
    // Were the lowercase "x" taken for X's mark, B2 C2 D2 would be a three with its gap at A2, and
    // A1 would be penalised.
    state.board_cell[*cell_from_name("D2")] = "x";
    state.x_unsafe_mark[*cell_from_name("H7")] = "N";
    mark_unsafe_cells_horizontal_x(state);
    EXPECT_EQ(state.x_move_score[*cell_from_name("A1")], 1.0);
    EXPECT_EQ(state.x_unsafe_mark[*cell_from_name("A1")], "");
    EXPECT_EQ(state.x_unsafe_mark[*cell_from_name("H7")], "N");
}

}  // namespace
}  // namespace vortelan
