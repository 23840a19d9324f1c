#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "driver/computer_choice.hpp"
#include "support/driver_sections.hpp"

namespace vortelan {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ComputerChoice : public DriverSections {
protected:
    // A middle-game board (type 2) with X to move: pieces in columns A, B and
    // D; the candidates are A3, B2, C1, D3, E1, F1, G1, H1.
    void set_up() {
        new_board(2);
        for (auto [cell, mark] : std::vector<std::pair<const char*, char>>{
                 {"D1", 'X'}, {"A1", 'O'}, {"D2", 'X'}, {"B1", 'O'}, {"A2", 'X'}}) {
            place(cell, mark);
        }
        state_.x_move_score.fill(1.0);
        state_.x_score_threshold = 0.0;
        state_.x_column_tried.fill(0);
        state_.move_text.clear();
        state_.mover_mark = "X";
    }

    double& score(const char* cell) {
        return state_.x_move_score[static_cast<std::size_t>(*cell_from_name(cell))];
    }

    // Sets the bar and runs the column scan to its end; counts the falls of the bar.
    struct Outcome {
        std::string cell;
        int bar_falls = 0;
        double start_bar = 0.0;
        double final_bar = 0.0;
    };
    Outcome choose(long pass_limit = 2'000'000) {
        set_bar(state_, Side::X);
        Outcome outcome;
        outcome.start_bar = state_.x_score_threshold;
        Section section = Section::ChooseByColumnX;
        for (long pass = 0; pass < pass_limit && section == Section::ChooseByColumnX; ++pass) {
            const double bar = state_.x_score_threshold;
            section = run(context_, section);
            if (state_.x_score_threshold != bar) ++outcome.bar_falls;
        }
        EXPECT_EQ(section, Section::PlayChosenMoveX) << "the choice did not end";
        outcome.cell = state_.move_text;
        outcome.final_bar = state_.x_score_threshold;
        return outcome;
    }
};

// The highest score, 161, lies on an occupied cell; the best candidate scores
// 121: the bar falls exactly 40 times and a 121 cell is played, whatever the clock.
TEST_F(ComputerChoice, BarFallsFromAnOccupiedCellDownToTheBestCandidate) {
    for (double clock : {0.0, 1000.25, 43210.5, 86399.9}) {
        SCOPED_TRACE(clock);
        set_up();
        console_.set_clock(clock);
        score("D1") = 161.0;
        score("F1") = 121.0;
        score("B2") = 120.0;
        score("H1") = 100.0;
        const Outcome outcome = choose();
        EXPECT_EQ(outcome.start_bar, 160.0);
        EXPECT_EQ(outcome.bar_falls, 40);
        EXPECT_EQ(outcome.final_bar, 120.0);
        EXPECT_EQ(outcome.cell, "F1");
    }
}

TEST_F(ComputerChoice, NegativeBestCandidateIsReachedAndANonPositiveTopGivesBarMinusOne) {
    set_up();
    for (double& s : state_.x_move_score) s = 0.0;
    for (const char* cell : {"A3", "B2", "C1", "D3", "E1", "F1", "G1", "H1"}) score(cell) = -2999.0;
    score("E1") = -1999.0;
    const Outcome outcome = choose();
    EXPECT_EQ(outcome.start_bar, -1.0);
    EXPECT_EQ(outcome.bar_falls, 1999);
    EXPECT_EQ(outcome.cell, "E1");
}

TEST_F(ComputerChoice, EqualBestCandidatesAreTakenFromTheStartColumnOn) {
    // Best candidates in C and F; a pass from A, B or C takes C1, from D, E
    // or F takes F1, from G or H finds nothing and lowers nothing.
    const std::vector<std::string> expected = {"C1", "C1", "C1", "F1", "F1", "F1", "", ""};
    for (int start = 0; start < 8; ++start) {
        SCOPED_TRACE(start);
        set_up();
        score("C1") = 50.0;
        score("F1") = 50.0;
        score("H1") = 49.0;
        set_bar(state_, Side::X);
        EXPECT_EQ(state_.x_score_threshold, 49.0);
        ColumnScan scan;
        scan.start(state_, Side::X);
        const bool found = scan.pass(state_, start);
        EXPECT_EQ(found, !expected[static_cast<std::size_t>(start)].empty());
        EXPECT_EQ(state_.move_text, expected[static_cast<std::size_t>(start)]);
        for (int column = 0; column < 8; ++column) {
            const bool scanned =
                column >= start && (!found || column <= (expected[static_cast<std::size_t>(start)][0] - 'A'));
            EXPECT_EQ(state_.x_column_tried[static_cast<std::size_t>(column)], scanned ? 1 : 0)
                << "column " << column;
        }
        EXPECT_EQ(state_.x_score_threshold, 49.0);
    }
}

TEST_F(ComputerChoice, FlagsFillPassByPassAndTheBarFallsOnlyAfterAFullPass) {
    set_up();
    score("D1") = 10.0;  // occupied: the bar starts above every candidate
    set_bar(state_, Side::X);
    ColumnScan scan;
    scan.start(state_, Side::X);
    EXPECT_FALSE(scan.pass(state_, 6));  // G, H
    EXPECT_FALSE(all_columns_tried(state_.x_column_tried));
    EXPECT_FALSE(scan.pass(state_, 6));  // G scanned again
    EXPECT_FALSE(scan.pass(state_, 2));
    EXPECT_FALSE(all_columns_tried(state_.x_column_tried));
    EXPECT_FALSE(scan.pass(state_, 0));
    EXPECT_TRUE(all_columns_tried(state_.x_column_tried));
    scan.lower_bar(state_);
    EXPECT_EQ(state_.x_score_threshold, 8.0);
}

// Learned weights piled up on an occupied cell hold the bar 2^20 above the
// best candidates: the bar still comes down step by step, every fall with
// its passes and draws.
TEST_F(ComputerChoice, ALongFallOfTheBarStaysExact) {
    set_up();
    score("D2") = 1.0 + (1 << 20);
    const Outcome outcome = choose(20'000'000);
    EXPECT_EQ(outcome.start_bar, 1 << 20);
    EXPECT_EQ(outcome.bar_falls, 1 << 20);
    EXPECT_EQ(outcome.final_bar, 0.0);
}

// Up to kLongestBarFall above the best candidate the bar falls by 1; beyond
// it, at once to just below the best candidate.
TEST_F(ComputerChoice, BeyondTheLongestFallTheBarGoesToTheBestCandidate) {
    struct Case {
        double bar;
        double after;
    };
    const double best = 7.0;
    for (const Case& c : {Case{best + kLongestBarFall + 1.0, best + kLongestBarFall},
                          Case{best + kLongestBarFall + 2.0, best - 1.0}}) {
        set_up();
        score("E1") = best;
        ColumnScan scan;
        scan.start(state_, Side::X);
        state_.x_score_threshold = c.bar;
        scan.lower_bar(state_);
        EXPECT_EQ(state_.x_score_threshold, c.after) << c.bar;
    }
}

struct OddScores {
    const char* name;
    std::vector<std::pair<const char*, double>> scores;  // all other cells 1.0
    std::set<std::string> allowed;
};

void PrintTo(const OddScores& c, std::ostream* out) { *out << c.name; }

class OddScoreChoice : public ComputerChoice, public testing::WithParamInterface<OddScores> {};

// Scores only a hand-made learning file could give never keep the choice
// from ending, and the best playable score still wins.
TEST_P(OddScoreChoice, EndsWithTheBestPlayableCell) {
    set_up();
    for (const auto& [cell, value] : GetParam().scores) score(cell) = value;
    const Outcome outcome = choose();
    EXPECT_TRUE(GetParam().allowed.contains(outcome.cell)) << outcome.cell;
    EXPECT_LT(outcome.bar_falls, 100);
}

const std::set<std::string> kAnyCandidate = {"A3", "B2", "C1", "D3", "E1", "F1", "G1", "H1"};

INSTANTIATE_TEST_SUITE_P(
    NonFiniteOrHuge, OddScoreChoice,
    testing::Values(OddScores{"InfiniteOnOccupied", {{"D1", kInf}, {"G1", 5.0}}, {"G1"}},
                    OddScores{"HugeOnOccupied", {{"D2", 1e300}, {"C1", 3.0}, {"E1", 7.0}}, {"E1"}},
                    OddScores{"FarAboveOnOccupied", {{"D2", 1e15}, {"H1", 2.0}}, {"H1"}},
                    OddScores{"NaNOnOccupied", {{"D1", kNaN}, {"B2", 4.0}}, {"B2"}},
                    OddScores{"NaNCandidate", {{"E1", kNaN}, {"F1", 2.0}}, {"F1"}},
                    OddScores{"EveryCandidateNaN",
                              {{"A3", kNaN},
                               {"B2", kNaN},
                               {"C1", kNaN},
                               {"D3", kNaN},
                               {"E1", kNaN},
                               {"F1", kNaN},
                               {"G1", kNaN},
                               {"H1", kNaN}},
                              kAnyCandidate},
                    OddScores{"InfiniteCandidate", {{"C1", kInf}, {"D1", kInf}, {"E1", 1e308}}, {"C1"}},
                    OddScores{
                        "HugeEqualCandidates", {{"C1", 1e300}, {"G1", 1e300}, {"D1", 1e300}}, {"C1", "G1"}},
                    OddScores{"NegativeInfinity",
                              {{"A3", -kInf},
                               {"B2", -kInf},
                               {"C1", -1e300},
                               {"D3", -kInf},
                               {"E1", -kInf},
                               {"F1", -kInf},
                               {"G1", -kInf},
                               {"H1", -kInf}},
                              {"C1"}},
                    OddScores{"FarBelow",
                              {{"A3", -1e12},
                               {"B2", -1e12},
                               {"C1", -1e12},
                               {"D3", -1e12},
                               {"E1", -1e12},
                               {"F1", -1e12},
                               {"G1", -1e12},
                               {"H1", -5e11}},
                              {"H1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChoiceScore, OrdinaryScoresAreThemselves) {
    for (double s : {-24000.0, -1.0, 0.0, 1.0, 121.0, 9.4e6}) EXPECT_EQ(choice_score(s), s);
    EXPECT_EQ(choice_score(kInf), std::numeric_limits<double>::max());
    EXPECT_EQ(choice_score(-kInf), -std::numeric_limits<double>::max());
    EXPECT_EQ(choice_score(kNaN), -std::numeric_limits<double>::max());
}

}  // namespace
}  // namespace vortelan
