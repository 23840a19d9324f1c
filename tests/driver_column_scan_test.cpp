#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <random>
#include <vector>

#include "driver/computer_choice.hpp"
#include "support/driver_session.hpp"
#include "support/game_setup.hpp"
#include "support/reference_choice.hpp"

namespace vortelan {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ReplayCase {
    const char* mode;
    std::int64_t reads_per_tick;
};

void PrintTo(const ReplayCase& c, std::ostream* out) { *out << '"' << c.mode << "\" " << c.reads_per_tick; }

class ColumnScanReplay : public DriverSession, public testing::WithParamInterface<ReplayCase> {};

// Whole series played twice under the same moving clock, the column scan
// made by the program and by the plain model: the same draws, generator
// states, bars, flags and moves after every section, and the same files.
TEST_P(ColumnScanReplay, SeriesMatchesThePlainScanDrawForDraw) {
    constexpr int kGames = 6;
    const SeriesRun program =
        play_computer_series(*experience_, kGames, GetParam().mode, GetParam().reads_per_tick, false);
    const SeriesRun model =
        play_computer_series(*experience_, kGames, GetParam().mode, GetParam().reads_per_tick, true);
    EXPECT_EQ(program.sections, model.sections);
    EXPECT_EQ(program.draws, model.draws);
    EXPECT_EQ(program.generator_state, model.generator_state);
    EXPECT_EQ(program.trace, model.trace);
    EXPECT_EQ(program.files, model.files);
    EXPECT_GT(program.draws, 1000 * kGames) << "scored choices with falls of the bar";
}

INSTANTIATE_TEST_SUITE_P(ClocksAndModes, ColumnScanReplay,
                         testing::Values(ReplayCase{"", 1}, ReplayCase{"", 5000}, ReplayCase{"r", 7}));

// A board of `moves` random legal moves; with `odd`, playable marks and
// empty cells anywhere, as only a hand-made state has them.
GameState random_position(std::mt19937& random, bool odd) {
    GameState state = new_game_state();
    const int moves = std::uniform_int_distribution<int>(0, 60)(random);
    std::array<int, kColumns> height{};
    for (int m = 0; m < moves; ++m) {
        const int column = std::uniform_int_distribution<int>(0, 7)(random);
        auto& h = height[static_cast<std::size_t>(column)];
        if (h == 8) continue;
        const auto k = static_cast<std::size_t>(cell_index(column, h++));
        state.board_cell[k] = m % 2 == 0 ? "X" : "O";
        if (h < 8) state.playable_mark[k + 1] = " ";
    }
    if (odd) {
        for (int k = 0; k < kCells; ++k) {
            if (random() % 6 == 0)
                state.playable_mark[static_cast<std::size_t>(k)] = random() % 2 ? " " : "#";
            if (random() % 9 == 0) state.board_cell[static_cast<std::size_t>(k)] = " ";
        }
    }
    return state;
}

double random_score(std::mt19937& random) {
    static constexpr double kOdd[] = {
        kInf, -kInf, std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300, 9007199254740993.0, -0.0, 0.0};
    switch (random() % 4) {
        case 0:
            return kOdd[random() % std::size(kOdd)];
        case 1:
            return static_cast<double>(static_cast<int>(random() % 7) - 3);
        default:
            return static_cast<double>(static_cast<int>(random() % 4000) - 2000);
    }
}

// Passes from every start column and falls of the bar on positions and
// scores of every kind, against the plain scan: the same cell, flags and bar.
TEST(ColumnScan, PassesAndFallsMatchThePlainScan) {
    std::mt19937 random(2024);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const Side side = round % 2 == 0 ? Side::X : Side::O;
        GameState state = random_position(random, round % 3 == 0);
        for (double& score : move_scores(state, side)) score = random_score(random);
        score_threshold(state, side) = 0.0;
        set_bar(state, side);
        if (random() % 3 == 0) score_threshold(state, side) = random_score(random);
        for (auto& flag : column_tried(state, side)) flag = static_cast<std::int16_t>(random() % 3 == 0);

        ColumnScan scan;
        scan.start(state, side);
        for (int start = 0; start < kColumns; ++start) {
            GameState fast = state;
            GameState plain = state;
            ColumnScan copy = scan;
            ASSERT_EQ(copy.pass(fast, start), reference_scan_columns(plain, side, start))
                << "start " << start;
            ASSERT_EQ(fast.move_text, plain.move_text);
            ASSERT_EQ(column_tried(fast, side), column_tried(plain, side));
        }
        GameState fast = state;
        GameState plain = state;
        scan.lower_bar(fast);
        reference_lower_bar(plain, side);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(score_threshold(fast, side)),
                  std::bit_cast<std::uint64_t>(score_threshold(plain, side)));
    }
}

}  // namespace
}  // namespace vortelan
