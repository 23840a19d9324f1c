#include <benchmark/benchmark.h>

#include <string>

#include "board/cells.hpp"
#include "experience/built_in_experience.hpp"

namespace vortelan {
namespace {

// X opened E1 and O answered D1: a position with many records, as computer X meets it.
std::string opening_key() {
    std::string key(kCells, '#');
    key[static_cast<std::size_t>(*cell_from_name("E1"))] = 'X';
    key[static_cast<std::size_t>(*cell_from_name("D1"))] = 'O';
    return key;
}

void BM_ScoreIndexed(benchmark::State& bench) {
    const BuiltInExperience experience;
    GameState state;
    state.board_key = opening_key();
    for (auto _ : bench) {
        state.x_move_score.fill(1.0);
        score_from_built_in_experience_x(state, experience);
        benchmark::DoNotOptimize(state.x_move_score);
    }
}
BENCHMARK(BM_ScoreIndexed);

void BM_ScoreByPlainScan(benchmark::State& bench) {
    const BuiltInExperience experience;
    GameState state;
    state.board_key = opening_key();
    for (auto _ : bench) {
        state.x_move_score.fill(1.0);
        scan_built_in_records(state.board_key, experience.records(Side::X), state.x_move_score);
        benchmark::DoNotOptimize(state.x_move_score);
    }
}
BENCHMARK(BM_ScoreByPlainScan)->Unit(benchmark::kMicrosecond);

// Both tables and the index, from the compiled-in games.
void BM_BuildTablesAndIndex(benchmark::State& bench) {
    for (auto _ : bench) {
        const BuiltInExperience experience;
        benchmark::DoNotOptimize(experience.records(Side::O).data());
    }
}
BENCHMARK(BM_BuildTablesAndIndex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vortelan
