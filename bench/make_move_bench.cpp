/*
 * Times three parts of play separately: the static valuation of a fixed mid-game position, the
 * formatting of one number, and a full 64-move game through make_move, including drawing and disk
 * records.
 */
#include <benchmark/benchmark.h>

#include "board/cells.hpp"
#include "board/make_move.hpp"
#include "board/resets.hpp"
#include "evaluation/static_value.hpp"
#include "platform/text_screen.hpp"
#include "records/number_picture.hpp"
#include "records/record_files.hpp"
#include "support/temp_folder.hpp"

namespace vortelan {
namespace {

// Six marks each, stacked without gaps in their columns: D1 is X with O on D2 and D3.
GameState mid_game() {
    GameState state;
    reset_game(state);
    set_up_empty_board(state);
    for (const char* cell : {"C2", "D1", "E1", "E2", "F1", "F2"})
        state.board_cell[*cell_from_name(cell)] = "X";
    for (const char* cell : {"C1", "D2", "D3", "E3", "F3", "G1"})
        state.board_cell[*cell_from_name(cell)] = "O";
    return state;
}

void BM_TotalStaticValue(benchmark::State& bench) {
    GameState state = mid_game();
    for (auto _ : bench) {
        // Puts the total back, so no pass starts from the result of the one before.
        state.o_static_total = 1.0;
        total_static_value_o(state);
        benchmark::DoNotOptimize(state.o_static_total);
    }
}
BENCHMARK(BM_TotalStaticValue);

void BM_Picture(benchmark::State& bench) {
    double value = 57.8125;
    for (auto _ : bench) {
        benchmark::DoNotOptimize(picture_3_3(value));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Picture);

// A whole 64-move game through make_move: board drawn, move records on disk.
void BM_MakeMoveFullGame(benchmark::State& bench) {
    TempFolder temp;
    DiskFolder folder(temp.path());
    TextScreen screen;
    for (auto _ : bench) {
        GameState state;
        reset_game(state);
        set_up_empty_board(state);
        state.game_type = 4;
        // Cells are filled in index order, even ones by X and odd ones by O, and the loop runs to
        // 64 whatever lines arise.
        for (int cell = 0; cell < 64; ++cell) {
            state.move_text = cell_name(cell);
            state.mover_mark = cell % 2 == 0 ? "X" : "O";
            make_move(state, screen, move_record_step(folder));
        }
        bench.PauseTiming();
        // Emptied outside the timing, so the file does not grow from game to game.
        folder.create_empty("LASTGAMESSAVED.TXT");
        bench.ResumeTiming();
    }
    // Counts 64 items per game, so the reported rate is moves per second.
    bench.SetItemsProcessed(bench.iterations() * 64);
}
BENCHMARK(BM_MakeMoveFullGame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vortelan
