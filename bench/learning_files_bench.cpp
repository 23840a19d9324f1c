#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <map>
#include <memory>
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
    std::string scored_key;   // a position that some records match
    std::string busiest_key;  // the early position with the most records
};

// The records of random games of 7 to 64 moves, as the writers append them.
LearningFile make_learning_file(std::size_t records) {
    std::mt19937_64 random(20261217);
    LearningFile file;
    file.bytes.reserve(records * 78);
    GameState game;
    std::size_t written = 0;
    std::map<std::string, std::size_t, std::less<>> early;
    while (written < records) {
        random_game_history(random, game);
        learning_rule(WonGame::of(game), View::AsPlayed,
                      [&](std::string_view k, std::string_view cell, std::int64_t weight) {
                          if (written == records) return;
                          if (written == records / 2) file.scored_key = k;
                          if (std::count(k.begin(), k.end(), '#') >= kCells - 2) ++early[std::string(k)];
                          append_record_line(file.bytes, k, cell, weight, 1);
                          ++written;
                      });
    }
    std::size_t most = 0;
    for (const auto& [key, n] : early) {
        if (n > most) {
            most = n;
            file.busiest_key = key;
        }
    }
    return file;
}

// One folder on disk per size, holding X's learning file, made once for every benchmark.
struct DiskFile {
    TempFolder temp;
    DiskFolder folder{temp.path()};
    std::string scored_key;
    std::string busiest_key;
    std::size_t bytes = 0;
};

DiskFile& disk_file(std::size_t records) {
    static std::map<std::size_t, std::unique_ptr<DiskFile>> made;
    auto& file = made[records];
    if (!file) {
        file = std::make_unique<DiskFile>();
        LearningFile learning = make_learning_file(records);
        file->folder.append(kXLearningFile, learning.bytes);
        file->scored_key = learning.scored_key;
        file->busiest_key = learning.busiest_key;
        file->bytes = learning.bytes.size();
    }
    return *file;
}

// The lines of one more won game, as another program would append them.
std::string one_game(std::mt19937_64& random) {
    GameState game;
    random_game_history(random, game);
    std::string lines;
    learning_rule(WonGame::of(game), View::AsPlayed, [&](std::string_view k, std::string_view cell, std::int64_t w) {
        append_record_line(lines, k, cell, w, 1);
    });
    return lines;
}

// Waits until the file clock has passed the file's last change, as it has
// in play long before the next scored move.
void let_the_clock_pass(const DiskFolder& folder) {
    const auto stamp = folder.stamp(kXLearningFile);
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec > stamp->modified_ns) return;
        const timespec nap{0, 200'000};
        ::nanosleep(&nap, nullptr);
    }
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

// The learning-file part of a scored move as it was: the whole file read
// from disk into one buffer, then scored.
void BM_ScoredMove_FullRead(benchmark::State& state) {
    DiskFile& file = disk_file(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        CellScores scores{};
        const auto bytes = file.folder.read_view(kXLearningFile);
        const auto last = add_learned_weights(*bytes, file.scored_key, scores);
        benchmark::DoNotOptimize(scores);
        benchmark::DoNotOptimize(last);
    }
    state.counters["records"] = static_cast<double>(state.range(0));
}

// The same through the index, once built: the file's stamp, then a look-up.
void BM_ScoredMove_Index(benchmark::State& state, bool busiest) {
    DiskFile& file = disk_file(static_cast<std::size_t>(state.range(0)));
    GameState game;
    game.board_key = busiest ? file.busiest_key : file.scored_key;
    LearningIndexes indexes;
    score_from_learning_file_x(game, file.folder, indexes);
    for (auto _ : state) {
        score_from_learning_file_x(game, file.folder, indexes);
        benchmark::DoNotOptimize(game.x_move_score);
    }
    state.counters["records"] = static_cast<double>(state.range(0));
}

// The first use: the index built from the whole file.
void BM_BuildIndex(benchmark::State& state) {
    DiskFile& file = disk_file(static_cast<std::size_t>(state.range(0)));
    GameState game;
    game.board_key = file.scored_key;
    for (auto _ : state) {
        auto indexes = std::make_unique<LearningIndexes>();
        score_from_learning_file_x(game, file.folder, *indexes);
        benchmark::DoNotOptimize(game.x_move_score);
        state.PauseTiming();
        indexes.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(state.range(0));
}

// Bringing the index up to date after another program appended one game;
// the scored move comes once the file clock has passed the append, as in
// play, or at once, when the index first waits for the clock to pass it so
// that no later change can hide.
void BM_CatchUpAfterAForeignGame(benchmark::State& state, bool at_once) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    DiskFolder other_program(temp.path());
    {
        const LearningFile learning = make_learning_file(static_cast<std::size_t>(state.range(0)));
        folder.append(kXLearningFile, learning.bytes);
    }
    std::mt19937_64 random(99);
    GameState game;
    game.board_key = std::string(kCells, '#');
    LearningIndexes indexes;
    score_from_learning_file_x(game, folder, indexes);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string lines = one_game(random);
        if (!at_once) {
            other_program.append(kXLearningFile, lines);
            let_the_clock_pass(folder);
        }
        state.ResumeTiming();
        if (at_once) other_program.append(kXLearningFile, lines);
        score_from_learning_file_x(game, folder, indexes);
        benchmark::DoNotOptimize(game.x_move_score);
    }
    state.counters["records"] = static_cast<double>(state.range(0));
}

#define EVERY_SIZE ->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Arg(4'000'000)
BENCHMARK(BM_ScoredMove_FullRead) EVERY_SIZE->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScoredMove_Index, typical_key, false) EVERY_SIZE->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScoredMove_Index, busiest_key, true) EVERY_SIZE->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildIndex) EVERY_SIZE->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CatchUpAfterAForeignGame, as_in_play, false)
    EVERY_SIZE->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CatchUpAfterAForeignGame, right_after_the_append, true)
    ->Arg(1'000'000)
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vortelan
