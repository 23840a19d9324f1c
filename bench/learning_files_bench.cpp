#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "board/cells.hpp"
#include "board/game_state.hpp"
#include "experience/learning_files.hpp"
#include "experience/learning_rule.hpp"
#include "experience/record_line.hpp"
#include "support/random_game.hpp"
#include "support/temp_folder.hpp"

namespace vortelan {
namespace {

struct LearningFile {
    std::string bytes;
    std::string scored_key;  // a position that some records match
};

// The records of random games of 7 to 64 moves, as the writers append them.
LearningFile make_learning_file(std::size_t records) {
    std::mt19937_64 random(20261217);
    LearningFile file;
    file.bytes.reserve(records * 78);
    GameState game;
    std::size_t written = 0;
    while (written < records) {
        random_game_history(random, game);
        learning_rule(WonGame::of(game), View::AsPlayed,
                      [&](std::string_view k, std::string_view cell, std::int64_t weight) {
                          if (written == records) return;
                          if (written == records / 2) file.scored_key = k;
                          append_record_line(file.bytes, k, cell, weight, 1);
                          ++written;
                      });
    }
    return file;
}

void BM_ScoreBytes(benchmark::State& state, ReadPath path) {
    const LearningFile file = make_learning_file(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        CellScores scores{};
        const auto last = add_learned_weights(file.bytes, file.scored_key, scores, path);
        benchmark::DoNotOptimize(scores);
        benchmark::DoNotOptimize(last);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes.size()));
}
BENCHMARK_CAPTURE(BM_ScoreBytes, fast_path, ReadPath::Fast)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScoreBytes, general_reader, ReadPath::GeneralOnly)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// The whole call of a scored move: read the file from disk, then score.
void BM_ScoreFromLearningFile(benchmark::State& state) {
    const LearningFile file = make_learning_file(static_cast<std::size_t>(state.range(0)));
    TempFolder temp;
    DiskFolder folder(temp.path());
    folder.append(kXLearningFile, file.bytes);
    GameState game;
    game.board_key = file.scored_key;
    LearningIndexes indexes;
    for (auto _ : state) {
        score_from_learning_file_x(game, folder, indexes);
        benchmark::DoNotOptimize(game.x_move_score);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes.size()));
}
BENCHMARK(BM_ScoreFromLearningFile)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vortelan
