/*
 * Checks the static value of a board for one side against totals worked out by hand. A case is
 * told from the scored side's view; static_value_of builds it for X or for O and returns what the
 * call added, and both sides must give the same number. The totals consist of the column values of
 * the side's pieces (20 to 80), 110 for each unmarked blank in a line with two own pieces and two
 * blanks, and 310 for the unmarked blank in a line with three. Two further tests cover the
 * separation of the sides and a full board.
 */
#include "evaluation/static_value.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "support/game_setup.hpp"

namespace vortelan {
namespace {

// A board told from the scored side's view: "own" pieces and unsafe marks
// belong to the side being scored, "foe" pieces to the other side.
struct Case {
    const char* name;
    // These lists only refer to their names, so copying a Case does not copy the text.
    std::initializer_list<std::string_view> own;
    std::initializer_list<std::string_view> foe;
    std::initializer_list<std::string_view> unsafe;
    // The rise of the total, not the total itself.
    double added;
};

// Two in row 1: D1 and E1 give 160 as pieces, and the lines from B1, C1 and D1 have two blanks
// each, 6 x 110 = 660, together 820. Marking C1 takes it out of two lines: 820 - 220 = 600. In the
// four in a row, the pieces give 200, B1 to E1 adds 310 and C1 to F1 adds 220, which makes 730;
// the full line adds nothing.
const Case kCases[] = {
    {"no own piece", {}, {"D1"}, {}, 0},
    {"single piece in D", {"D1"}, {}, {}, 80},
    {"single piece in A", {"A1"}, {}, {}, 20},
    {"two in row 1", {"D1", "E1"}, {"D2"}, {}, 820},
    {"two in row 1, C1 unsafe", {"D1", "E1"}, {"D2"}, {"C1"}, 600},
    {"two in row 1, occupied cell unsafe", {"D1", "E1"}, {"D2"}, {"D1"}, 820},
    {"two in row 1, unused cell unsafe", {"D1", "E1"}, {"D2"}, {"H2"}, 820},
    {"two in row 1, pieces and A1 unsafe", {"D1", "E1"}, {}, {"D1", "E1", "A1"}, 820},
    {"a foe piece blocks the line", {"A1", "B1", "C1"}, {"D1", "D2"}, {}, 120},
    {"three with its blank inside", {"A1", "B1", "D1"}, {"A2", "B2"}, {}, 670},
    {"three with its blank inside, C1 unsafe", {"A1", "B1", "D1"}, {"A2", "B2"}, {"C1"}, 250},
    {"three with its blank inside, foe on A2 and D2", {"A1", "B1", "D1"}, {"A2", "D2"}, {}, 670},
    {"three with its blank inside, foe on A2 and D2, C1 unsafe",
     {"A1", "B1", "D1"},
     {"A2", "D2"},
     {"C1"},
     250},
    {"one blank earns on every line",
     {"B1", "C1", "D1", "F1", "G1", "H1"},
     {"B2", "C2", "D2", "F2", "G2"},
     {},
     1850},
    {"one blank earns on every line, E1 unsafe",
     {"B1", "C1", "D1", "F1", "G1", "H1"},
     {"B2", "C2", "D2", "F2", "G2"},
     {"E1"},
     610},
    {"vertical three", {"D1", "D2", "D3"}, {"C1", "E1"}, {}, 770},
    {"vertical three, D4 unsafe", {"D1", "D2", "D3"}, {"C1", "E1"}, {"D4"}, 350},
    {"vertical three, D5 unsafe", {"D1", "D2", "D3"}, {"C1", "E1"}, {"D5"}, 660},
    {"four in a row is no form", {"A1", "B1", "C1", "D1"}, {"A2", "B2", "C2"}, {}, 730},
    {"three in row 1", {"D1", "E1", "F1"}, {}, {}, 1280},
    {"three in row 1, foe on C1", {"D1", "E1", "F1"}, {"C1"}, {}, 750},
    {"split three", {"D1", "E1", "G1"}, {}, {}, 1170},
    {"vertical two", {"D1", "D2"}, {}, {}, 380},
    {"foe on F1", {"D1", "E1"}, {"F1"}, {}, 380},
    {"row 2, none playable yet", {"D2", "E2"}, {"D1", "E1"}, {}, 820},
    {"winning four in column A", {"A1", "A2", "A3", "A4"}, {"B1", "B2", "B3"}, {}, 610},
    {"mid-game", {"C1", "D2", "D3", "E3", "F3", "G1"}, {"C2", "D1", "E1", "E2", "F1", "F2"}, {}, 2210},
};

double static_value_of(const Case& c, Side side) {
    GameState state = new_game_state();
    put(state, side_mark(side), c.own);
    put(state, side_mark(opponent(side)), c.foe);
    CellTexts& unsafe = side == Side::X ? state.x_unsafe_mark : state.o_unsafe_mark;
    for (std::string_view name : c.unsafe) unsafe[at(name)] = "N";
    // Texts that match no form and totals of 1.0 show that the call rebuilds the texts and adds to
    // the total. If it assigned the total, the result would come out 1 too low.
    state.line_text.fill("stale");
    state.x_static_total = 1.0;
    state.o_static_total = 1.0;
    total_static_value(state, side);
    return (side == Side::X ? state.x_static_total : state.o_static_total) - 1.0;
}

TEST(StaticValue, WorkedBoardsGiveTheSameValueForEitherSide) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_value_of(c, Side::X), c.added);
        EXPECT_EQ(static_value_of(c, Side::O), c.added);
    }
}

TEST(StaticValue, ReadsOnlyItsOwnSideAndRebuildsTheLineTexts) {
    GameState state = new_game_state();
    put(state, "X", {"D1", "E1"});
    put(state, "O", {"D2", "E2"});
    state.o_unsafe_mark.fill("N");  // O's marks never touch X's value
    state.x_static_total = 1.0;
    state.o_static_total = 5.0;
    total_static_value_x(state);
    EXPECT_EQ(state.x_static_total, 821.0);
    EXPECT_EQ(state.o_static_total, 5.0);
    // These are the texts that A1 to D1 and D1 to D4 hold on this board, left in the state after
    // the call.
    EXPECT_EQ(state.line_text[40], "   X");
    EXPECT_EQ(state.line_text[15], "XO  ");

    total_static_value_o(state);  // every O blank is marked: pieces only
    EXPECT_EQ(state.o_static_total, 5.0 + 160.0);
}

TEST(StaticValue, FullBoardCountsThePiecesOnly) {
    GameState state = new_game_state();
    for (int cell = 0; cell < kCells; ++cell) {
        // Marks change after every two rows, so each column holds four X and four O. The eight
        // column values sum to 400, which gives each side 4 x 400 = 1600; without a blank no line
        // can add to that.
        state.board_cell[static_cast<std::size_t>(cell)] =
            (row_of(cell) / 2 + column_of(cell)) % 2 == 0 ? "X" : "O";
    }
    state.x_static_total = 1.0;
    state.o_static_total = 1.0;
    total_static_value_x(state);
    total_static_value_o(state);
    EXPECT_EQ(state.x_static_total, 1601.0);
    EXPECT_EQ(state.x_static_total + state.o_static_total, 3202.0);
}

}  // namespace
}  // namespace vortelan
