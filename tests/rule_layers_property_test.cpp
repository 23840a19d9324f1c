// Each rule layer against a plain reading of its rule: the tests one by one, in the order the rule
// lists them, over many random positions of play and random boards that play cannot reach.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "board/line_table.hpp"
#include "evaluation/gap_penalties.hpp"
#include "evaluation/line_patterns.hpp"
#include "evaluation/win_or_block.hpp"
#include "support/layer_boards.hpp"

namespace vortelan {
namespace {

// This and marks_of return references into the state, so a rule written once can read and change
// the fields of either side.
CellScores& scores_of(GameState& s, Side side) { return side == Side::X ? s.x_move_score : s.o_move_score; }
CellTexts& marks_of(GameState& s, Side side) { return side == Side::X ? s.x_unsafe_mark : s.o_unsafe_mark; }

// The four texts of a line that lacks one piece, in the order the finder tests them, with the
// blank at position 0, 1, 2 and 3. For O, side_swap exchanges the marks and leaves the blank in
// place, so " XXX" becomes " OOO" and form.find(' ') still gives the right position.
std::array<std::string, 4> three_forms(Side side) {
    std::array<std::string, 4> forms{" XXX", "X XX", "XX X", "XXX "};
    if (side == Side::O)
        for (auto& form : forms) form = side_swap(form);
    return forms;
}

// ---- Win-or-block finder: 520 own tests, then (only when none matched) 520 opponent tests.

void listed_find_win_or_block(GameState& s, Side side) {
    // The line texts have to be rebuilt from the board first: the random positions arrive with
    // "old" in each of them, which matches no form.
    build_line_texts(s);
    // move_text doubles as the sign that something was found, so it must be empty here. A "C5"
    // left by an earlier call would otherwise count as a win without a match.
    s.move_text = "";
    std::int16_t& win = side == Side::X ? s.x_win_found : s.o_win_found;
    std::int16_t& block = side == Side::X ? s.x_block_found : s.o_block_found;
    win = 0;
    block = 0;
    auto section = [&s](Side owner) {
        for (const std::string& form : three_forms(owner)) {
            for (int n = 0; n < kLines; ++n) {
                const int g = line_table[static_cast<std::size_t>(n)][form.find(' ')];
                // The blank must also be a cell that can be filled now. A three whose gap hangs
                // above an empty cell has the right text but "#" in playable_mark, and is passed
                // over.
                if (s.line_text[static_cast<std::size_t>(n)] == form && s.board_cell[g] == " " &&
                    s.playable_mark[g] == " ")
                    s.move_text = cell_name(g);
            }
        }
    };
    section(side);
    if (s.move_text != "") win = 1;
    // A win ends the search before the opponent's lines are tested, so a block can never replace
    // the winning move and the two flags are never both 1.
    if (s.move_text != "") return;
    section(opponent(side));
    if (s.move_text != "") block = 1;
}

// ---- Line-pattern scoring: the 32 sections of X's list; O's list is the same with the marks exchanged.

struct PatternSection {
    const char* form;
    // Position 0 to 3 of the space in `form` that receives the bonus. A form with two spaces
    // therefore has two entries, one for each.
    int blank;
    double bonus;
};

// The order counts. Bonuses are added to doubles in list order, and different amounts added in
// another order can round differently. Own twos (110) come first, then the opponent's twos (100),
// own threes (310) and the opponent's threes (300).
constexpr PatternSection x_pattern_sections[32] = {
    {"  XX", 0, 110}, {"  XX", 1, 110}, {" X X", 0, 110}, {" X X", 2, 110}, {" XX ", 0, 110},
    {" XX ", 3, 110}, {"X  X", 1, 110}, {"X  X", 2, 110}, {"X X ", 1, 110}, {"X X ", 3, 110},
    {"XX  ", 2, 110}, {"XX  ", 3, 110}, {"  OO", 0, 100}, {"  OO", 1, 100}, {" O O", 0, 100},
    {" O O", 2, 100}, {" OO ", 0, 100}, {" OO ", 3, 100}, {"O  O", 1, 100}, {"O  O", 2, 100},
    {"O O ", 1, 100}, {"O O ", 3, 100}, {"OO  ", 2, 100}, {"OO  ", 3, 100}, {" XXX", 0, 310},
    {"X XX", 1, 310}, {"XX X", 2, 310}, {"XXX ", 3, 310}, {" OOO", 0, 300}, {"O OO", 1, 300},
    {"OO O", 2, 300}, {"OOO ", 3, 300},
};

// A cell collects one bonus for each line and section that match on it. With only D1 and E1 held
// by X and no marks set, C1 gets 110 from B1 to E1 ("  XX") and 110 from C1 to F1 (" XX "), 220 in
// total.
void listed_score_line_patterns(GameState& s, Side side) {
    build_line_texts(s);
    CellScores& scores = scores_of(s, side);
    const CellTexts& marks = marks_of(s, side);
    for (const PatternSection& section : x_pattern_sections) {
        const std::string form = side == Side::X ? std::string(section.form) : side_swap(section.form);
        for (int n = 0; n < kLines; ++n) {
            const int c = line_table[static_cast<std::size_t>(n)][static_cast<std::size_t>(section.blank)];
            // Only an empty mark lets the bonus through: "N" bars it, and so do the "n" and " "
            // that the random positions contain. Unlike the finder, this rule does not ask whether
            // the blank is playable yet.
            if (marks[c] == "" && s.line_text[static_cast<std::size_t>(n)] == form)
                scores[c] = section.bonus + scores[c];
        }
    }
}

// ---- Gap penalties: (gap cell, the three other cells of the window) in the order the rule gives.

struct GapPair {
    int gap;
    std::array<int, 3> three;
};

// Splits a window at gap_position; the other three cells keep their order. The window A2 to D2 is
// {1, 9, 17, 25}, and position 2 gives the gap 17 with {1, 9, 25}.
GapPair pair_of(const std::array<int, 4>& window, int gap_position) {
    GapPair pair{window[static_cast<std::size_t>(gap_position)], {}};
    std::size_t i = 0;
    for (int p = 0; p < 4; ++p)
        if (p != gap_position) pair.three[i++] = window[static_cast<std::size_t>(p)];
    return pair;
}

// By the column of the gap; then by window from the left; then by row 2 to 8.
std::vector<GapPair> horizontal_pairs() {
    // The bounds on `left` keep the window on the board and over the gap: for a gap in column C
    // (2), left runs from 0 to 2, which gives three windows. Rows start at index 1 because the
    // penalty goes to the cell under the gap.
    std::vector<GapPair> pairs;
    for (int gap_column = 0; gap_column < 8; ++gap_column)
        for (int left = std::max(0, gap_column - 3); left <= std::min(4, gap_column); ++left)
            for (int row = 1; row < 8; ++row) {
                std::array<int, 4> window{};
                for (int i = 0; i < 4; ++i) window[static_cast<std::size_t>(i)] = cell_index(left + i, row);
                pairs.push_back(pair_of(window, gap_column - left));
            }
    return pairs;
}

// By the lowest cell of the window in cell order; a gap in row 1 is not tested; from a lowest cell that
// starts two windows, both gaps at the lowest cell first (rising left, then right), then the rest.
std::vector<GapPair> diagonal_pairs() {
    std::vector<GapPair> pairs;
    for (int column = 0; column < 8; ++column)
        for (int row = 0; row < 5; ++row) {
            const int k = cell_index(column, row);
            // Cells are numbered up each column, so -7 is one column left and one row up, and +9
            // one column right and one row up. From D2 (25), left is D2, C3, B4, A5 and right is
            // D2, E3, F4, G5. Both arrays are filled before it is known whether they fit, so
            // has_left and has_right must be asked before either is used.
            std::array<int, 4> left{k, k - 7, k - 14, k - 21};
            std::array<int, 4> right{k, k + 9, k + 18, k + 27};
            const bool has_left = column >= 3;
            const bool has_right = column <= 4;
            // In row 1 the lowest cell is skipped as a gap, since there is no cell under it to
            // take the penalty.
            const int first = row == 0 ? 1 : 0;
            if (has_left && has_right) {
                if (row > 0) {
                    pairs.push_back(pair_of(left, 0));
                    pairs.push_back(pair_of(right, 0));
                }
                for (int p = 1; p < 4; ++p) pairs.push_back(pair_of(left, p));
                for (int p = 1; p < 4; ++p) pairs.push_back(pair_of(right, p));
            } else {
                for (int p = first; p < 4; ++p) pairs.push_back(pair_of(has_left ? left : right, p));
            }
        }
    return pairs;
}

void listed_gap_penalties(GameState& s, Side side, const std::vector<GapPair>& pairs) {
    std::int16_t& own_penalty = side == Side::X ? s.x_own_three_penalty : s.o_own_three_penalty;
    std::int16_t& foe_penalty = side == Side::X ? s.x_foe_three_penalty : s.o_foe_three_penalty;
    // The amounts are set here and not read from the state, because the random positions carry
    // other values. They are part of the comparison, so the layer has to leave the same two
    // numbers behind.
    own_penalty = -1000;
    foe_penalty = -2000;
    const std::string own = side_mark(side);
    const std::string foe = side_mark(opponent(side));
    // Compares the cells themselves and not the line texts, so each of the three must equal the
    // mark exactly; "x" or "XX" on a random board does not count.
    auto holds = [&s](const GapPair& pair, const std::string& t) {
        return s.board_cell[pair.gap] == " " && s.board_cell[pair.three[0]] == t &&
               s.board_cell[pair.three[1]] == t && s.board_cell[pair.three[2]] == t;
    };
    CellScores& scores = scores_of(s, side);
    CellTexts& marks = marks_of(s, side);
    // gap - 1 is the cell directly below the gap, where a piece would make the gap playable. Own
    // pieces on A2, B2 and C2 with D2 empty put -1000 on D1. Each pair that holds is charged, so a
    // cell below a gap shared by two threes pays twice.
    for (const GapPair& pair : pairs)
        if (holds(pair, own)) scores[pair.gap - 1] = scores[pair.gap - 1] + static_cast<double>(own_penalty);
    // The own pass must be finished before this one starts. Within a pass a cell always receives
    // the same amount, so only the order of the two passes can change how a sum rounds.
    for (const GapPair& pair : pairs)
        if (holds(pair, foe)) scores[pair.gap - 1] = scores[pair.gap - 1] + static_cast<double>(foe_penalty);
    // Marks are overwritten whatever they held, and the penalties above do not look at them: a
    // cell that was marked before is charged again.
    for (const GapPair& pair : pairs)
        if (holds(pair, own)) marks[pair.gap - 1] = "N";
    for (const GapPair& pair : pairs)
        if (holds(pair, foe)) marks[pair.gap - 1] = "N";
}

// Number of pairs whose target is each cell, by row 7 down to 1, columns A to H.
std::vector<std::array<int, 8>> targets_by_row(const std::vector<GapPair>& pairs) {
    // The index relies on gaps lying in rows 2 to 8: gap - 1 is then in the same column with a row
    // index from 0 to 6, and 6 minus it puts the top row first. A gap in row 1 would fall outside
    // the vector.
    std::vector<std::array<int, 8>> rows(7, std::array<int, 8>{});
    for (const GapPair& pair : pairs)
        ++rows[static_cast<std::size_t>(6 - row_of(pair.gap - 1))][column_of(pair.gap - 1)];
    return rows;
}

// The sizes follow from the board: 7 rows with 5 windows of 4 gaps make 140, and 50 diagonal
// windows of 4 gaps make 200, less the 10 gaps in row 1, which leaves 190.
TEST(GapPairs, TheListsHoldTheirStatedPairs) {
    const auto horizontal = horizontal_pairs();
    EXPECT_EQ(horizontal.size(), 140U);
    for (const auto& row : targets_by_row(horizontal))
        EXPECT_EQ(row, (std::array<int, 8>{1, 2, 3, 4, 4, 3, 2, 1}));

    const auto diagonal = diagonal_pairs();
    EXPECT_EQ(diagonal.size(), 190U);
    const std::vector<std::array<int, 8>> stated{
        {1, 1, 1, 2, 2, 1, 1, 1}, {1, 2, 3, 4, 4, 3, 2, 1}, {1, 3, 5, 6, 6, 5, 3, 1},
        {2, 4, 6, 8, 8, 6, 4, 2}, {2, 4, 6, 8, 8, 6, 4, 2}, {1, 3, 5, 6, 6, 5, 3, 1},
        {1, 2, 3, 4, 4, 3, 2, 1},
    };
    EXPECT_EQ(targets_by_row(diagonal), stated);
    // Each list starts and ends where the rule says.
    EXPECT_EQ(cell_name(horizontal.front().gap), "A2");
    EXPECT_EQ(cell_name(horizontal.back().gap), "H8");
    EXPECT_EQ(cell_name(diagonal.front().gap), "B2");
    EXPECT_EQ(cell_name(diagonal.back().gap), "E8");
}

// ---- Random positions.

class Positions {
public:
    // The seed fixes the sequence, so a rerun of the same build meets the failing position again.
    // All draws share one generator, so adding or removing a pick changes the positions after it.
    explicit Positions(unsigned seed) : random_(seed) {}

    // A position of play: alternate moves into random columns until a four, a full board or the drawn length.
    GameState legal() {
        GameState s = layer_state("", "");
        const int length = pick(0, 64);
        std::string mark = pick(0, 1) == 0 ? "X" : "O";
        for (int m = 0; m < length; ++m) {
            std::vector<int> open;
            for (int cell = 0; cell < kCells; ++cell)
                if (s.board_cell[cell] == " " && s.playable_mark[cell] == " ") open.push_back(cell);
            // Has to come before the draw: with no open cell the range would be 0 to -1, which the
            // distribution does not allow.
            if (open.empty()) break;
            const int cell = open[static_cast<std::size_t>(pick(0, static_cast<int>(open.size()) - 1))];
            s.board_cell[cell] = mark;
            // The cell on top of the new piece opens up. The top row is left out because cell + 1
            // would there be the foot of the next column, or past the end for H8.
            if (row_of(cell) < 7) s.playable_mark[cell + 1] = " ";
            mark = mark == "X" ? "O" : "X";
            if (has_four(s)) break;
        }
        scramble_the_rest(s);
        return s;
    }

    // Any board: mostly marks and blanks, now and then a value no move writes.
    GameState arbitrary() {
        static constexpr const char* values[] = {" ", "X", "O", " ", "X",  "O", " ",
                                                 "X", "O", "",  "x", "XX", "#", "  "};
        GameState s = layer_state("", "");
        // Half of the boards hold no odd value; on the other half about 3 cells in 100 take one
        // from entries 9 to 13. Entries 0 to 8 hold blank, X and O three times each, so these are
        // equally likely. The same draw r decides about the playable mark, which becomes "" on an
        // odd cell unless it is "#".
        const int odd_chance = pick(0, 1) == 0 ? 0 : 3;
        for (int cell = 0; cell < kCells; ++cell) {
            const int r = pick(0, 99);
            s.board_cell[cell] = r < odd_chance ? values[pick(9, 13)] : values[pick(0, 8)];
            s.playable_mark[cell] = pick(0, 2) == 0 ? "#" : (r < odd_chance ? "" : " ");
        }
        scramble_the_rest(s);
        return s;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    static bool has_four(GameState& s) {
        build_line_texts(s);
        for (const auto& text : s.line_text)
            if (text == "XXXX" || text == "OOOO") return true;
        return false;
    }

    // Scores that are not whole numbers show any change in the order of additions; marks, flags, texts
    // and penalties left by earlier calls must not show through.
    void scramble_the_rest(GameState& s) {
        // Small scores with every bit of the mantissa set round at each addition that grows them.
        const double range = pick(0, 1) == 0 ? 20000.0 : 4.0;
        std::uniform_real_distribution<double> score(-range, range);
        static constexpr const char* marks[] = {"", "", "", "N", "N", "n", " "};
        for (Side side : {Side::X, Side::O})
            for (int cell = 0; cell < kCells; ++cell) {
                scores_of(s, side)[cell] = score(random_);
                marks_of(s, side)[cell] = marks[pick(0, 6)];
            }
        // A text that matches no form, so a layer that forgets to rebuild the line texts finds
        // nothing and differs from its list.
        s.line_text.fill("old");
        s.move_text = pick(0, 1) == 0 ? "" : "C5";
        for (std::int16_t* flag : {&s.x_win_found, &s.x_block_found, &s.o_win_found, &s.o_block_found})
            *flag = static_cast<std::int16_t>(pick(0, 1));
        for (std::int16_t* penalty :
             {&s.x_own_three_penalty, &s.x_foe_three_penalty, &s.o_own_three_penalty, &s.o_foe_three_penalty})
            *penalty = static_cast<std::int16_t>(pick(-3000, 3000));
    }

    std::mt19937 random_;
};

// std::tie keeps references and copies nothing, so the state must outlive the result. The
// comparison is exact, doubles included: a score that differs only by rounding counts as a
// difference.
auto everything_a_layer_touches(const GameState& s) {
    return std::tie(s.board_cell, s.playable_mark, s.line_text, s.move_text, s.x_win_found, s.x_block_found,
                    s.o_win_found, s.o_block_found, s.x_move_score, s.o_move_score, s.x_unsafe_mark,
                    s.o_unsafe_mark, s.x_own_three_penalty, s.x_foe_three_penalty, s.o_own_three_penalty,
                    s.o_foe_three_penalty);
}

// `layer` is the function being tested and `listed` the plain reading of the same rule; both
// change the state they are given.
struct Layer {
    const char* name;
    std::function<void(GameState&)> layer;
    std::function<void(GameState&)> listed;
};

std::vector<Layer> layers() {
    // The functions below keep their own copies of these lists, because the locals are gone once
    // layers() returns.
    const std::vector<GapPair> horizontal = horizontal_pairs();
    const std::vector<GapPair> diagonal = diagonal_pairs();
    std::vector<Layer> out;
    for (Side side : {Side::X, Side::O}) {
        const bool x = side == Side::X;
        out.push_back({x ? "find_win_or_block_x" : "find_win_or_block_o",
                       x ? find_win_or_block_x : find_win_or_block_o,
                       [side](GameState& s) { listed_find_win_or_block(s, side); }});
        out.push_back({x ? "score_line_patterns_x" : "score_line_patterns_o",
                       x ? score_line_patterns_x : score_line_patterns_o,
                       [side](GameState& s) { listed_score_line_patterns(s, side); }});
        out.push_back({x ? "mark_unsafe_cells_horizontal_x" : "mark_unsafe_cells_horizontal_o",
                       x ? mark_unsafe_cells_horizontal_x : mark_unsafe_cells_horizontal_o,
                       [side, horizontal](GameState& s) { listed_gap_penalties(s, side, horizontal); }});
        out.push_back({x ? "mark_unsafe_cells_diagonal_x" : "mark_unsafe_cells_diagonal_o",
                       x ? mark_unsafe_cells_diagonal_x : mark_unsafe_cells_diagonal_o,
                       [side, diagonal](GameState& s) { listed_gap_penalties(s, side, diagonal); }});
    }
    return out;
}

void expect_each_layer_as_listed(const std::vector<Layer>& all_layers, const GameState& position,
                                 const std::string& where) {
    for (const Layer& layer : all_layers) {
        // Both versions start from their own copy of the position, so no layer sees what another
        // one wrote. The return after the first difference limits the output to one failure per
        // position.
        GameState ours = position;
        GameState listed = position;
        layer.layer(ours);
        layer.listed(listed);
        if (everything_a_layer_touches(ours) != everything_a_layer_touches(listed)) {
            ADD_FAILURE() << layer.name << " differs from its list on " << where;
            return;
        }
    }
}

// The probe is a further copy, used only to count the positions where X's finder names a move. The
// loop stops at the first failure; if that comes early, the count falls short too, and the first
// message is the one to follow.
TEST(RuleLayers, AsListedOnPositionsOfPlay) {
    const std::vector<Layer> all_layers = layers();
    Positions positions(20240601);
    int matched_finds = 0;
    for (int i = 0; i < 3000 && !HasFailure(); ++i) {
        const GameState position = positions.legal();
        expect_each_layer_as_listed(all_layers, position, "position of play " + std::to_string(i));
        GameState probe = position;
        find_win_or_block_x(probe);
        matched_finds += probe.move_text.empty() ? 0 : 1;
    }
    // The positions reach the finder's matches, not only its empty result.
    EXPECT_GT(matched_finds, 500);
}

// These boards may hold floating pieces, several fours or cells that are neither blank nor a mark,
// so the layers must agree with their lists even where play never leads.
TEST(RuleLayers, AsListedOnAnyBoard) {
    const std::vector<Layer> all_layers = layers();
    Positions positions(7);
    for (int i = 0; i < 3000 && !HasFailure(); ++i)
        expect_each_layer_as_listed(all_layers, positions.arbitrary(), "random board " + std::to_string(i));
}

}  // namespace
}  // namespace vortelan
