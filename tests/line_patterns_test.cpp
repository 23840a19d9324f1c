/*
 * Scores a board with the line pattern functions and compares how much each cell's move score rose
 * with gains written out by cell name. `run_case` builds the board of a table row, sets the unsafe
 * marks, copies the state, scores one side and takes the difference of the two states. The table
 * is run as written and again with marks and sides exchanged. The tests after it cover the entry
 * points of both sides, marks set by the gap layers, and what counts as a mark.
 */
#include "evaluation/line_patterns.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "board/resets.hpp"
#include "evaluation/gap_penalties.hpp"
#include "support/layer_boards.hpp"

namespace vortelan {
namespace {

// Gains written as "B1+110 C1+220".
std::map<int, double> gains_named(const std::string& text) {
    std::map<int, double> gains;
    std::istringstream in(text);
    // An item has a fixed layout: two characters of cell name, a sign that is skipped, and the
    // number from position 3 on. The result of `cell_from_name` is used unchecked, so a table may
    // only name cells of the board.
    for (std::string item; in >> item;) gains[*cell_from_name(item.substr(0, 2))] = std::stod(item.substr(3));
    return gains;
}

struct PatternCase {
    const char* name;
    Side side;  // whose scores are raised
    const char* x_cells;
    const char* o_cells;
    const char* unsafe;  // cells marked "N" for the scored side
    const char* gains;
    bool only_these = true;  // false: other cells may gain as well
};

constexpr Side X = Side::X;
constexpr Side O = Side::O;

// Gains add up over the lines of four through a cell. A line with two marks of one side and two
// blanks gives each blank 110 if the marks are the scored side's and 100 if not; with three marks
// its blank gets 310 or 300. For X on D1 E1 F1, C1 gains 110 from B1-E1 and 310 from C1-F1,
// together 420. Lines holding both sides' marks, a single mark or four give nothing. An unsafe
// cell loses its own gain, while the line's other blank keeps its share.
const PatternCase pattern_cases[] = {
    {"empty board", X, "", "", "", ""},
    {"single marks", X, "D1", "E1", "", ""},
    {"both sides on every pair", X, "E1", "D1 F1", "", ""},
    {"own two", X, "D1 E1", "", "", "B1+110 C1+220 F1+220 G1+110"},
    {"foe two", X, "", "D1 E1", "", "B1+100 C1+200 F1+200 G1+100"},
    {"both sides' twos", X, "D1 E1", "D2 E2", "", "B1+110 C1+220 F1+220 G1+110 B2+100 C2+200 F2+200 G2+100"},
    {"an unsafe cell earns nothing", X, "D1 E1", "D2 E2", "C1",
     "B1+110 F1+220 G1+110 B2+100 C2+200 F2+200 G2+100"},
    {"two unsafe cells", X, "D1 E1", "", "B1 C1", "F1+220 G1+110"},
    {"a foe mark closes lines", X, "C1 D1", "F1", "", "A1+110 B1+220 E1+110"},
    {"own and foe two on one cell", X, "C1 D1", "F1 G1", "", "A1+110 B1+220 E1+210 H1+100"},
    {"gap between two", X, "C1 E1", "", "", "B1+110 D1+220 F1+110"},
    {"both blanks inside", X, "A1 D1", "", "", "B1+110 C1+110"},
    {"vertical two, playable or not", X, "D1 D2", "", "", "D3+110 D4+110"},
    {"own three", X, "D1 E1 F1", "", "", "B1+110 C1+420 G1+420 H1+110"},
    {"foe three", X, "", "D1 E1 F1", "", "B1+100 C1+400 G1+400 H1+100"},
    {"unsafe gap of a three", X, "D1 E1 F1", "", "G1", "B1+110 C1+420 H1+110"},
    {"gap inside a three", X, "C1 D1 F1", "", "", "E1+530 A1+110 B1+220 G1+110"},
    {"four is no form", X, "D1 E1 F1 G1", "", "", "B1+110 C1+420 H1+310"},
    {"all four bonuses on one cell", X, "B1 C1 D2 D4 F2 G1", "C2 C3 D1 D3 F1 F3", "",
     "E3+1030 A3+100 A4+100 B3+300 C4+200 C5+210 E2+310 E4+100 F4+110 F5+100 G2+110 G3+100 G4+100"},
    {"gap of four threes", X, "", "A1 B1 C1 E1 F1 G1", "", "D1+1200 H1+300"},
    {"unsafe gap of four threes", X, "", "A1 B1 C1 E1 F1 G1", "D1", "H1+300"},
    {"position of play", X, "B1 D1 B2 C2 D2", "C1 G1 H1 G2 H2", "A1 E1",
     "A2+310 E2+520 B3+220 D3+220 A4+110 B4+110 D4+110 E4+210 F1+100 F2+210 F3+100 G3+100 G4+100 H3+100 "
     "H4+100"},
    {"O: own two", O, "", "D1 E1", "", "B1+110 C1+220 F1+220 G1+110"},
    {"O: foe two", O, "D1 E1", "", "", "B1+100 C1+200 F1+200 G1+100"},
    {"O: gap inside a three", O, "", "C1 D1 F1", "", "A1+110 B1+220 E1+530 G1+110"},
    {"O: own three", O, "", "C1 D1 E1", "", "A1+110 B1+420 F1+420 G1+110"},
    {"O: four is no form", O, "", "A1 B1 C1 D1", "", "E1+420 F1+110"},
    {"O: both sides on every pair", O, "E1", "D1 F1", "", ""},
    {"O: an occupied cell never gains", O, "C1", "D1 E1", "", "F1+110 G1+110"},
    {"O: unplayable cells gain", O, "A1 B1", "A2 B2", "", "C1+100 D1+100 C2+110 D2+110"},
    {"O: marks withhold only their own cell", O, "A1 C1 A3 B3 C3", "B1 A2 B2 C2", "D1 D2",
     "D3+510 E2+110 E4+110 E3+100"},
    {"O: the other blank of a marked line", O, "B1 A2 B2 D2", "A1 D1 F1", "C1",
     "E1+220 C2+400 G1+110 E2+100 B3+100 B4+100"},
    {"O: several lines add up", O, "D1 F1 F2", "C1 D2 D3 E1 E2 F3", "", "E3+440", false},
};

std::map<int, double> gains_of(const GameState& before, const GameState& after, Side side) {
    const CellScores& a = side == Side::X ? before.x_move_score : before.o_move_score;
    const CellScores& b = side == Side::X ? after.x_move_score : after.o_move_score;
    std::map<int, double> gains;
    // Unchanged cells are left out, so comparing whole maps also fails when a cell gains that
    // should not.
    for (int cell = 0; cell < kCells; ++cell)
        if (b[cell] != a[cell]) gains[cell] = b[cell] - a[cell];
    return gains;
}

void run_case(const PatternCase& c, Side side, bool swap_board) {
    GameState state = swap_board ? layer_state(c.o_cells, c.x_cells) : layer_state(c.x_cells, c.o_cells);
    CellTexts& marks = side == Side::X ? state.x_unsafe_mark : state.o_unsafe_mark;
    CellTexts& other_marks = side == Side::X ? state.o_unsafe_mark : state.x_unsafe_mark;
    for (int cell : cells_named(c.unsafe)) marks[cell] = "N";
    // The other side's marks count for nothing here.
    other_marks.fill("N");
    // The copy is taken after the marks are set, so that the checks below see only what scoring
    // changed.
    const GameState before = state;
    score_line_patterns(state, side);

    const std::map<int, double> expected = gains_named(c.gains);
    const std::map<int, double> gains = gains_of(before, state, side);
    if (c.only_these) {
        EXPECT_EQ(gains, expected);
    } else {
        for (auto [cell, gain] : expected) EXPECT_EQ(gains.at(cell), gain) << cell_name(cell);
    }
    EXPECT_EQ(gains_of(before, state, opponent(side)), (std::map<int, double>{}));
    EXPECT_EQ(state.x_unsafe_mark, before.x_unsafe_mark);
    EXPECT_EQ(state.o_unsafe_mark, before.o_unsafe_mark);
    EXPECT_EQ(state.board_cell, before.board_cell);
}

TEST(LinePatterns, CasesForTheSideNamedAndMirrored) {
    for (const PatternCase& c : pattern_cases) {
        {
            // The inner braces end this trace before the next begins, so a mirrored failure does
            // not carry both names.
            SCOPED_TRACE(c.name);
            run_case(c, c.side, false);
        }
        // The other side on the board with X and O exchanged gains exactly the same.
        SCOPED_TRACE(std::string(c.name) + ", mirrored");
        run_case(c, opponent(c.side), true);
    }
}

TEST(LinePatterns, EntryPointsScoreTheirOwnSide) {
    GameState state = layer_state("D1 E1", "");
    score_line_patterns_x(state);
    // Scores start at 1 here, so 221 is 1 plus two lines of 110, and the 201 below is 1 plus two
    // lines of 100 for the other side's pair.
    EXPECT_EQ(state.x_move_score[*cell_from_name("C1")], 221.0);
    EXPECT_EQ(state.o_move_score[*cell_from_name("C1")], 1.0);
    score_line_patterns_o(state);
    EXPECT_EQ(state.o_move_score[*cell_from_name("C1")], 201.0);
    EXPECT_EQ(state.line_text[42], " XX ");
}

TEST(LinePatterns, AfterTheGapLayersOfTheTurn) {
    // X's horizontal threes B2-D2 have their gaps at A2 and E2, so the gap layers mark A1 and E1.
    GameState state = layer_state("B1 D1 B2 C2 D2", "C1 G1 H1 G2 H2");
    reset_evaluation_x(state);
    // Marking must come before scoring, because marked cells are passed over: unmarked, E1 would
    // gain 100 from O's pair on G1 H1, as F1 does.
    mark_unsafe_cells_horizontal_x(state);
    mark_unsafe_cells_diagonal_x(state);
    score_line_patterns_x(state);
    std::map<int, double> expected = gains_named(
        "A2+310 E2+520 B3+220 D3+220 A4+110 B4+110 D4+110 E4+210 F1+100 F2+210 F3+100 G3+100 G4+100 H3+100 "
        "H4+100");
    expected[*cell_from_name("A1")] = -1000;
    expected[*cell_from_name("E1")] = -1000;
    // The comparison is with a fresh state and not with a copy taken before scoring, so it
    // includes the 1000 that A1 and E1 lose to the gap layers.
    EXPECT_EQ(gains_of(layer_state("", ""), state, Side::X), expected);
}

TEST(LinePatterns, OnlyTheEmptyTextIsSafe) {
    // These three texts block C1 just as "N" does and leave it at its starting 1, while F1, the
    // other blank of C1-F1, still gets its 220.
    for (const char* mark : {"n", " ", "NN"}) {
        GameState state = layer_state("D1 E1", "");
        state.x_unsafe_mark[*cell_from_name("C1")] = mark;
        score_line_patterns_x(state);
        EXPECT_EQ(state.x_move_score[*cell_from_name("C1")], 1.0) << '"' << mark << '"';
        EXPECT_EQ(state.x_move_score[*cell_from_name("F1")], 221.0);
    }
}

}  // namespace
}  // namespace vortelan
