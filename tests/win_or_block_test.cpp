/*
 * Checks the finders that name the cell completing a four for the side to move or, failing that,
 * the cell that stops a four of the other side. One test runs a table of boards for both sides: it
 * builds a state, fills the result fields with wrong values, calls that side's finder and compares
 * the move and the flags. The other spoils a sure win in one cell at a time and expects no move.
 */
#include "evaluation/win_or_block.hpp"

#include <gtest/gtest.h>

#include "support/layer_boards.hpp"

namespace vortelan {
namespace {

// What one call must leave: the cell name in move_text and the mover's own two flags, as 0 or 1.
struct Found {
    const char* move;
    int win;
    int block;
};

// One board with the answer for each side to move, so that both finders are held to the same
// rules.
struct FinderCase {
    const char* name;
    const char* x_cells;
    const char* o_cells;
    Found for_x;
    Found for_o;
};

// Finding nothing must still write: an empty move text and both flags at 0.
constexpr Found none{"", 0, 0};

// Where several gaps would do, the case fixes which one is named. With X on B1, C1 and D1 both A1
// and E1 complete the four, and E1 is expected. A gap counts only when it can be played at once:
// D2 is no answer while D1 is empty, and becomes one in the next case, where D1 is taken.
const FinderCase finder_cases[] = {
    {"vertical three", "A1 A2 A3", "B1 C1 B2", {"A4", 1, 0}, {"A4", 0, 1}},
    {"two gaps of one three: the later form", "B1 C1 D1", "B2 C2 H1", {"E1", 1, 0}, {"E1", 0, 1}},
    {"same form: the higher line", "A1 A2 A3 C1 C2 C3", "B1 B2 D1 D2 F1 F2", {"C4", 1, 0}, {"C4", 0, 1}},
    {"later form on a lower line", "A1 A2 A3 F1 G1 H1", "B1 D1 B2 D2 G2 H2", {"A4", 1, 0}, {"A4", 0, 1}},
    {"gap inside a line", "A1 C1 D1", "A2 C2 H1", {"B1", 1, 0}, {"B1", 0, 1}},
    {"diagonal gap in the middle", "A1 B2 C1 D4", "B1 C2 D1 D2 D3", {"C3", 1, 0}, {"C3", 0, 1}},
    {"diagonal gap not playable", "A1 B2 C1 D4", "B1 H1 D1 D2 D3", none, none},
    {"gap not yet playable", "C1 A2 B2 C2", "A1 B1 E1 F1", none, none},
    {"gap made playable", "C1 A2 B2 C2 D1", "A1 B1 E1 F1 A3", {"D2", 1, 0}, {"D2", 0, 1}},
    {"win before block", "A1 A2 A3", "B1 C1 D1", {"A4", 1, 0}, {"E1", 1, 0}},
    {"block with two gaps", "H1 H2 G1", "B1 C1 D1", {"E1", 0, 1}, {"E1", 1, 0}},
    {"three matches, the last form decides",
     "A1 A2 A3 B1 D1 E1",
     "B2 D2 E2 F1 G1 H1",
     {"A4", 1, 0},
     {"A4", 0, 1}},
    {"gap already taken", "A1 B1 C1", "D1 A2 B2", none, none},
    {"one gap completes two own lines", "A1 B1 C1 C2 B3 A4", "A2 A3 B2 E1 E2 F1", {"D1", 1, 0}, {"D1", 0, 1}},
    {"one gap completes both sides' lines", "A1 B1 C1 H1", "E1 F1 G1 A2", {"D1", 1, 0}, {"D1", 1, 0}},
    {"own gap unplayable, foe gap playable", "A2 B2 C2", "A1 B1 C1", {"D1", 0, 1}, {"D1", 1, 0}},
    {"one form in three directions: the highest playable line",
     "A1 A2 A3 B2 C3",
     "B1 C1 C2 D1 D2 D3",
     {"D4", 1, 0},
     {"E1", 1, 0}},
    {"nothing found", "D1 D2", "E1 E2", none, none},
};

// Needs a state whose four flags were all 1 before the call; only then does a 0 show that the
// finder cleared its own flag, and a 1 that it left the other side's alone.
void expect_found(const GameState& state, Side side, const Found& expected) {
    const bool x = side == Side::X;
    EXPECT_EQ(state.move_text, expected.move);
    EXPECT_EQ(x ? state.x_win_found : state.o_win_found, expected.win);
    EXPECT_EQ(x ? state.x_block_found : state.o_block_found, expected.block);
    // The other side's flags are never touched.
    EXPECT_EQ(x ? state.o_win_found : state.x_win_found, 1);
    EXPECT_EQ(x ? state.o_block_found : state.x_block_found, 1);
}

TEST(WinOrBlock, BothSidesOnTheSameBoard) {
    for (const FinderCase& c : finder_cases) {
        for (Side side : {Side::X, Side::O}) {
            SCOPED_TRACE(std::string(c.name) + (side == Side::X ? ", X to move" : ", O to move"));
            GameState state = layer_state(c.x_cells, c.o_cells);
            // What an earlier call left must not show through.
            state.move_text = "Z9";
            state.x_win_found = state.x_block_found = state.o_win_found = state.o_block_found = 1;
            state.line_text.fill("stale");
            side == Side::X ? find_win_or_block_x(state) : find_win_or_block_o(state);
            expect_found(state, side, side == Side::X ? c.for_x : c.for_o);
            // The line texts are rebuilt even when nothing is found: "stale" has five characters,
            // a rebuilt text four.
            EXPECT_EQ(state.line_text[40].size(), 4U);
        }
    }
}

TEST(WinOrBlock, CellsThatAreNoMarkMatchNothing) {
    // Lines whose texts are not exactly one of the forms: a lower-case mark, a cell of two
    // characters, an empty text and a playable mark other than " " under an empty gap.
    struct Odd {
        const char* cell;
        const char* value;
    };
    // The first three spoil one of X's marks, the last two the gap itself. Each would otherwise be
    // the win at A4 from the table's first case.
    const Odd odd_cells[] = {{"A3", "x"}, {"A3", "XX"}, {"A3", ""}, {"A4", ""}, {"A4", "  "}};
    for (const Odd& odd : odd_cells) {
        SCOPED_TRACE(std::string(odd.cell) + " holds \"" + odd.value + "\"");
        GameState state = layer_state("A1 A2 A3", "");
        // cell_from_name gives an optional, so the names listed above must be real cells.
        state.board_cell[*cell_from_name(odd.cell)] = odd.value;
        find_win_or_block_x(state);
        EXPECT_EQ(state.move_text, "");
        EXPECT_EQ(state.x_win_found, 0);
    }
    GameState state = layer_state("A1 A2 A3", "");
    // The text of A4 stays as it was and only its playable mark changes, so the finder has to look
    // at both.
    state.playable_mark[*cell_from_name("A4")] = "";
    find_win_or_block_x(state);
    EXPECT_EQ(state.move_text, "");
}

}  // namespace
}  // namespace vortelan
