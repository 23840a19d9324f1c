#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "board/game_state.hpp"
#include "experience/learning_files.hpp"
#include "support/random_game.hpp"
#include "support/temp_folder.hpp"

// A learning file that is one line of many megabytes with no line end, as
// an editor or another program may leave it: the first scored move reads
// it, the game end mends its end, and the next scored move reads it again.
// Run one benchmark per process to see its peak memory, e.g.
//   /usr/bin/time -v long_record_bench --benchmark_filter=FirstScoredMove/valid/300

namespace vortelan {
namespace {

enum class Line : std::uint8_t {
    Valid,     // a quoted key of that length and a valid rest
    Junk,      // bytes with no separator: a record that cannot be read
    Unclosed,  // a quote that never closes: the same
};

// Writes the file in pieces, so that making it costs no memory of its size.
void write_line(DiskFolder& folder, Line line, std::uint64_t megabytes) {
    folder.create_empty(kXLearningFile);
    const std::string body(1024 * 1024, line == Line::Junk ? 'x' : 'k');
    if (line != Line::Junk) folder.append(kXLearningFile, "\"");
    for (std::uint64_t i = 0; i < megabytes; ++i) folder.append(kXLearningFile, body);
    if (line == Line::Valid) folder.append(kXLearningFile, "\",\"D4\",5,1");
}

GameState won_game() {
    GameState game;
    std::mt19937_64 random(5);
    random_game_history(random, game);
    game.board_key = std::string(kCells, '#');
    return game;
}

struct Disk {
    TempFolder temp;
    DiskFolder folder{temp.path()};
};

// The yardstick: one reading of the file in pieces, with nothing done to its bytes.
void BM_OneReading(benchmark::State& state, Line line) {
    Disk disk;
    write_line(disk.folder, line, static_cast<std::uint64_t>(state.range(0)));
    std::string piece(64 * 1024, '\0');
    for (auto _ : state) {
        const auto file = disk.folder.open_for_reading(kXLearningFile);
        std::uint64_t at = 0;
        while (const auto got = file->read_at(at, piece)) {
            if (*got == 0) break;
            at += *got;
        }
        benchmark::DoNotOptimize(at);
    }
}

void BM_FirstScoredMove(benchmark::State& state, Line line) {
    Disk disk;
    write_line(disk.folder, line, static_cast<std::uint64_t>(state.range(0)));
    GameState game = won_game();
    for (auto _ : state) {
        auto indexes = std::make_unique<LearningIndexes>();
        score_from_learning_file_x(game, disk.folder, *indexes);
        benchmark::DoNotOptimize(game.x_move_score);
        state.PauseTiming();
        indexes.reset();
        state.ResumeTiming();
    }
}

void BM_GameEndRepair(benchmark::State& state, Line line) {
    Disk disk;
    GameState game = won_game();
    for (auto _ : state) {
        state.PauseTiming();
        write_line(disk.folder, line, static_cast<std::uint64_t>(state.range(0)));
        state.ResumeTiming();
        learn_x_win_for_x(game, disk.folder);
    }
    state.counters["size_after"] = static_cast<double>(*disk.folder.size(kXLearningFile));
}

// The scored move after the game end: the index catches up with the mended file.
void BM_MoveAfterGameEnd(benchmark::State& state, Line line) {
    Disk disk;
    GameState game = won_game();
    for (auto _ : state) {
        state.PauseTiming();
        write_line(disk.folder, line, static_cast<std::uint64_t>(state.range(0)));
        auto indexes = std::make_unique<LearningIndexes>();
        score_from_learning_file_x(game, disk.folder, *indexes);
        learn_x_win_for_x(game, disk.folder);
        state.ResumeTiming();
        score_from_learning_file_x(game, disk.folder, *indexes);
        benchmark::DoNotOptimize(game.x_move_score);
        state.PauseTiming();
        indexes.reset();
        state.ResumeTiming();
    }
}

#define EVERY_LINE(bench)                                                                    \
    BENCHMARK_CAPTURE(bench, valid, Line::Valid)->Arg(300)->Iterations(3)->Unit(benchmark::kMillisecond);       \
    BENCHMARK_CAPTURE(bench, junk, Line::Junk)->Arg(300)->Iterations(3)->Unit(benchmark::kMillisecond);         \
    BENCHMARK_CAPTURE(bench, unclosed, Line::Unclosed)->Arg(300)->Iterations(3)->Unit(benchmark::kMillisecond)

BENCHMARK_CAPTURE(BM_OneReading, valid, Line::Valid)->Arg(300)->Iterations(3)->Unit(benchmark::kMillisecond);
EVERY_LINE(BM_FirstScoredMove);
EVERY_LINE(BM_GameEndRepair);
EVERY_LINE(BM_MoveAfterGameEnd);

}  // namespace
}  // namespace vortelan
